import { asEditable, orderedConfig } from './broker-config-order';
import { BrokerConfigEntry } from './broker.model';

const entry = (name: string, source: string, over: Partial<BrokerConfigEntry> = {}): BrokerConfigEntry => ({
  name,
  value: 'v',
  source,
  readOnly: false,
  sensitive: false,
  ...over,
});

const entries = [
  entry('log.retention.ms', 'DEFAULT_CONFIG'),
  entry('num.io.threads', 'DYNAMIC_DEFAULT_BROKER_CONFIG'),
  entry('log.dirs', 'STATIC_BROKER_CONFIG', { readOnly: true }),
  entry('log.cleaner.threads', 'DYNAMIC_BROKER_CONFIG'),
  entry('listener.name.plain.sasl.jaas.config', 'DYNAMIC_BROKER_CONFIG', { value: null, sensitive: true }),
];

describe('orderedConfig', () => {
  it.each<[string, string[]]>([
    ['', ['listener.name.plain.sasl.jaas.config', 'log.cleaner.threads', 'num.io.threads', 'log.dirs', 'log.retention.ms']],
    ['  LOG.', ['log.cleaner.threads', 'log.dirs', 'log.retention.ms']],
    ['threads', ['log.cleaner.threads', 'num.io.threads']],
    ['nothing', []],
  ])('lists overrides first, each group by name, for the filter "%s"', (filter, names) => {
    expect(orderedConfig(entries, filter).map((e) => e.name)).toEqual(names);
  });
});

describe('asEditable', () => {
  it.each<[string, string[]]>([
    ['2', ['log.cleaner.threads', 'listener.name.plain.sasl.jaas.config']],
    ['default', ['num.io.threads']],
  ])('offers only the overrides of broker "%s" as set there', (brokerId, own) => {
    const editable = asEditable(entries, brokerId);
    expect(editable.filter((e) => !e.isDefault).map((e) => e.name)).toEqual(own);
    expect(editable.find((e) => e.name === 'log.dirs')?.readOnly).toBe(true);
  });
});
