import { localDateTime, localMillis } from './local-time';

describe('local date and time', () => {
  it('reads and writes the 24-hour field format in local time', () => {
    const millis = new Date(2026, 0, 9, 19, 5, 7).getTime();
    expect(localDateTime(millis)).toBe('2026-01-09 19:05:07');
    expect(localMillis('2026-01-09 19:05:07')).toBe(millis);
    expect(localMillis('2026-01-09 19:05')).toBe(millis - 7_000);
    expect(localMillis(' 2026-01-09T19:05:07 ')).toBe(millis);
  });

  it.each(['', 'yesterday', '2026-13-01 00:00', '2026-01-01 24:00', '2026-02-30 10:00', '01/09/2026 7:05 PM', '2026-01-01 10'])(
    'refuses %j',
    (text) => {
      expect(localMillis(text)).toBeNull();
    },
  );
});
