import { clockTime, fullTimestamp, rowPreview, rowTime, valueFileName } from './record-format';

describe('record formats', () => {
  it.each([
    // local date parts, clock, full
    [[2026, 0, 5, 3, 4, 5, 6], '03:04:05', '2026-01-05 03:04:05.006'],
    [[2026, 11, 31, 23, 59, 59, 999], '23:59:59', '2026-12-31 23:59:59.999'],
    [[2026, 6, 1, 0, 0, 0, 0], '00:00:00', '2026-07-01 00:00:00.000'],
    [[999, 1, 3, 12, 30, 0, 45], '12:30:00', '0999-02-03 12:30:00.045'],
  ] as const)('shows local time %j as %s and %s', (parts, clock, full) => {
    const millis = new Date(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]).getTime();
    expect(clockTime(millis)).toBe(clock);
    expect(fullTimestamp(millis)).toBe(full);
  });

  it.each([
    // record time, now, shown
    [[2026, 11, 16, 0, 0, 0], [2026, 11, 16, 23, 59, 59], '00:00:00'],
    [[2026, 11, 15, 23, 59, 59], [2026, 11, 16, 0, 0, 1], '2026-12-15 23:59:59'],
    [[2025, 11, 16, 9, 30, 0], [2026, 11, 16, 9, 30, 0], '2025-12-16 09:30:00'],
    [[2026, 11, 17, 8, 0, 0], [2026, 11, 16, 8, 0, 0], '2026-12-17 08:00:00'],
  ] as const)('shows a record of %j at %j as %s: the date only when it is not today', (at, now, shown) => {
    const local = (p: readonly number[]) => new Date(p[0], p[1], p[2], p[3], p[4], p[5]).getTime();
    expect(rowTime(local(at), local(now))).toBe(shown);
  });

  it.each([
    ['audit', 0, 42, 'audit-p0-o42.txt'],
    ['orders', 3, 1500, 'orders-p3-o1500.txt'],
    ['eu.orders_v2', 11, 9007199254740991, 'eu.orders_v2-p11-o9007199254740991.txt'],
  ])('names the value of %s partition %i offset %i %s', (topic, partition, offset, name) => {
    expect(valueFileName(topic, { partition, offset })).toBe(name);
  });

  it('cuts a long value for its row and shows nothing for a null one', () => {
    expect(rowPreview(null)).toBe('');
    expect(rowPreview('short')).toBe('short');
    expect(rowPreview('x'.repeat(1_000_000))).toHaveLength(240);
  });
});
