import { SearchQuery } from './message.model';
import { SearchForm, exportParams, noMatchSentence, recordQuery, scanFraction, searchParams, searchQuery } from './search-query';

const FORM: SearchForm = { text: '', key: '', filter: '', from: '', to: '', direction: 'FORWARD', limit: 500 };
const local = (text: string) => new Date(text).getTime();

describe('searchQuery and searchParams', () => {
  it.each<[string, Partial<SearchForm>, Record<string, string>]>([
    ['an empty row: only the direction and the limit', {}, { direction: 'FORWARD', limit: '500' }],
    ['text and key exactly as typed, spaces kept', { text: ' 4711 ', key: 'order 4711' }, { direction: 'FORWARD', key: 'order 4711', text: ' 4711 ', limit: '500' }],
    ['a filter of only white space is none', { filter: '  \n ' }, { direction: 'FORWARD', limit: '500' }],
    ['a filter with reserved characters', { filter: 'value.a == "x&y=1 +%#?"' }, { direction: 'FORWARD', filter: 'value.a == "x&y=1 +%#?"', limit: '500' }],
    [
      'from and to as local time, backward, no limit',
      { from: '2026-12-03T10:00', to: '2026-12-04T08:30', direction: 'BACKWARD', limit: null },
      { from: 'TIMESTAMP', timestamp: String(local('2026-12-03T10:00')), to: String(local('2026-12-04T08:30')), direction: 'BACKWARD' },
    ],
    ['an unreadable time is left out', { from: 'soon', to: ' ' }, { direction: 'FORWARD', limit: '500' }],
  ])('%s', (_case, over, expected) => {
    const params = searchParams(searchQuery({ ...FORM, ...over }));
    // What the agent reads back from the address.
    const read = new URLSearchParams(params.toString());
    expect(Object.fromEntries(read)).toEqual(expected);
  });

  it('exports the same search without its limit, in the chosen format', () => {
    const query = searchQuery({ ...FORM, key: 'k', filter: 'size > 10', limit: 20 });
    expect(Object.fromEntries(exportParams(query, 'csv'))).toEqual({ direction: 'FORWARD', key: 'k', filter: 'size > 10', format: 'csv' });
    expect(exportParams(query, 'ndjson').get('format')).toBe('ndjson');
  });
});

describe('scanFraction', () => {
  const parts = [
    { partition: 0, start: 0, end: 100, position: 50 },
    { partition: 1, start: 100, end: 400, position: 400 },
    { partition: 2, start: 5, end: 5, position: 5 },
  ];

  it.each([
    ['forward: records read from the start over all in range', 'FORWARD', (50 + 300) / 400],
    ['backward: records read down from the end', 'BACKWARD', (50 + 0) / 400],
  ] as const)('%s', (_case, direction, expected) => {
    expect(scanFraction(parts, direction)).toBeCloseTo(expected);
  });

  it('stays within 0 and 1 for positions outside the range, and counts an empty range as read', () => {
    expect(scanFraction([{ partition: 0, start: 10, end: 20, position: 30 }], 'FORWARD')).toBe(1);
    expect(scanFraction([{ partition: 0, start: 10, end: 20, position: 3 }], 'FORWARD')).toBe(0);
    expect(scanFraction([], 'FORWARD')).toBe(1);
  });
});

describe('noMatchSentence', () => {
  const now = local('2026-12-16T12:00');
  const since = (from: string | null, to: string | null): Pick<SearchQuery, 'from' | 'to'> => ({ from: from === null ? null : local(from), to: to === null ? null : local(to) });

  it.each([
    [1234567, since('2026-12-03T10:00', null), 'END_OF_RANGE', 'No match in 1,234,567 records of orders, 3 Dec 10:00 → now.'],
    [1, since(null, '2025-01-09T07:05'), 'END_OF_RANGE', 'No match in 1 record of orders, earliest → 9 Jan 2025 07:05.'],
    [40, since(null, null), 'CANCELLED', 'No match in 40 records of orders, earliest → now, before the search was stopped.'],
  ] as const)('%d records, %j, %s', (scanned, query, end, sentence) => {
    expect(noMatchSentence(scanned, 'orders', query, end, now)).toBe(sentence);
  });
});

describe('recordQuery', () => {
  it.each<[string, Partial<SearchForm>, object]>([
    ['an empty row: only the direction', {}, { direction: 'FORWARD' }],
    [
      'every key, the times as numbers, never the limit',
      { text: 'rush', key: 'order 4711', filter: 'value.a == "x&y"', from: '2026-12-03T10:00', to: '2026-12-04T08:30', direction: 'BACKWARD', limit: 20 },
      {
        from: 'TIMESTAMP',
        timestamp: local('2026-12-03T10:00'),
        to: local('2026-12-04T08:30'),
        direction: 'BACKWARD',
        key: 'order 4711',
        text: 'rush',
        filter: 'value.a == "x&y"',
      },
    ],
    ['a time at the epoch itself is kept', { from: new Date(0).toISOString().slice(0, 16) }, { from: 'TIMESTAMP', timestamp: local(new Date(0).toISOString().slice(0, 16)), direction: 'FORWARD' }],
  ])('%s', (_case, over, expected) => {
    expect(recordQuery(searchQuery({ ...FORM, ...over }))).toEqual(expected);
  });
});
