import { filterConfigs, overridesFirst, readableConfigValue } from './config-view';

describe('configuration view', () => {
  it.each([
    ['retention.ms', '604800000', '7 d'],
    ['retention.ms', '5400000', '1 h 30 min'],
    ['retention.ms', '90000000', '1 d 1 h'],
    ['segment.ms', '86400001', '1 d'],
    ['delete.retention.ms', '86460000', '1 d'],
    ['flush.ms', '9223372036854775807', '106,751,991,167 d 7 h'],
    ['file.delete.delay.ms', '60000', '1 min'],
    ['max.compaction.lag.ms', '1500', '1 s 500 ms'],
    ['message.timestamp.after.max.ms', '999', null],
    ['retention.ms', '-1', null],
    ['max.message.bytes', '1048588', '1 MiB'],
    ['segment.bytes', '1073741824', '1 GiB'],
    ['retention.bytes', '1610612736', '1.5 GiB'],
    ['segment.index.bytes', '10485760', '10 MiB'],
    ['index.interval.bytes', '4096', '4 KiB'],
    ['index.interval.bytes', '1000', null],
    ['cleanup.policy', 'delete', null],
    ['min.insync.replicas', '2000', null],
    ['retention.ms', null, null],
    ['retention.ms', '1e9', null],
  ])('reads %s = %j as %j', (name, value, shown) => {
    expect(readableConfigValue(name, value)).toBe(shown);
  });

  it('lists the overrides first, each part in its order, and filters by name only', () => {
    const entry = (name: string, isDefault: boolean, value = '') => ({ name, isDefault, value });
    const configs = [entry('a.ms', true), entry('b', false), entry('c', true, 'b'), entry('d.B', false)];
    expect(overridesFirst(configs).map((c) => c.name)).toEqual(['b', 'd.B', 'a.ms', 'c']);
    expect(filterConfigs(configs, ' b ').map((c) => c.name)).toEqual(['b', 'd.B']);
    expect(filterConfigs(configs, '')).toEqual(configs);
  });
});
