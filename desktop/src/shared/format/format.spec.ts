import { formatCount, formatDateTime, formatNumber } from './format';

describe('number and date formats', () => {
  it.each<[number | null | undefined, string]>([
    [1234, '1,234'],
    [999, '999'],
    [1234567.891, '1,234,567.89'],
    [-20000, '-20,000'],
    [null, '—'],
    [undefined, '—'],
    [Number.NaN, '—'],
  ])('shows %s as %s', (value, shown) => {
    expect(formatNumber(value)).toBe(shown);
  });

  // Local times, so the expectations hold in any time zone.
  const afternoon = new Date(2026, 0, 5, 15, 4, 5);
  it.each<[string, string | number | null, string]>([
    ['epoch milliseconds', afternoon.getTime(), 'Jan 5, 2026, 3:04:05\u202fPM'],
    ['ISO-8601 text', afternoon.toISOString(), 'Jan 5, 2026, 3:04:05\u202fPM'],
    ['a morning', new Date(2025, 11, 31, 9, 0, 0).getTime(), 'Dec 31, 2025, 9:00:00\u202fAM'],
    ['unreadable text', 'yesterday', 'yesterday'],
    ['nothing', null, '—'],
  ])('shows a date given as %s in the en-US medium form', (_case, value, shown) => {
    expect(formatDateTime(value)).toBe(shown);
  });

  it.each([
    [0, 'broker', undefined, '0 brokers'],
    [1, 'broker', undefined, '1 broker'],
    [2, 'replica', undefined, '2 replicas'],
    [1234, 'record', undefined, '1,234 records'],
    [1, 'entry', 'entries', '1 entry'],
    [3, 'entry', 'entries', '3 entries'],
  ])('counts %i %s as %j', (value, singular, plural, shown) => {
    expect(formatCount(value, singular, plural)).toBe(shown);
  });
});
