import { RecordChoice } from './message.model';
import { SendForm, republishRequest, sendSummary } from './republish-request';

const refs = (n: number) => Array.from({ length: n }, (_, offset) => ({ partition: 0, offset }));
const FORM: SendForm = { target: 'orders-retry', keepPartition: false, keepTimestamp: false, add: [], remove: [] };

describe('sendSummary', () => {
  it.each<[string, RecordChoice, string, string]>([
    ['one record', { records: refs(1) }, 'orders-retry', 'Send 1 record to orders-retry'],
    ['grouped digits', { records: refs(1234) }, 'orders-retry', 'Send 1,234 records to orders-retry'],
    ['all matches of a known count', { query: {}, count: 12345 }, 'orders', 'Send 12,345 records to orders'],
    ['all matches of an unknown count', { query: {}, count: null }, 'orders.dlq', 'Send every match of the search to orders.dlq'],
  ])('%s', (_case, choice, target, line) => {
    expect(sendSummary(choice, target)).toBe(line);
  });
});

describe('republishRequest', () => {
  it.each<[string, RecordChoice, Partial<SendForm>, object]>([
    [
      'chosen records to another topic, the agent choosing partitions and times',
      { records: [{ partition: 1, offset: 5 }, { partition: 0, offset: 9 }] },
      {},
      { records: [{ partition: 1, offset: 5 }, { partition: 0, offset: 9 }], target: 'orders-retry', keepPartition: false, keepTimestamp: false, headers: { add: [], remove: [] } },
    ],
    [
      'every match of a search, keeping partition and timestamp',
      { query: { text: 'rush', direction: 'BACKWARD' }, count: null },
      { target: 'orders', keepPartition: true, keepTimestamp: true },
      { query: { text: 'rush', direction: 'BACKWARD' }, target: 'orders', keepPartition: true, keepTimestamp: true, headers: { add: [], remove: [] } },
    ],
    [
      'header rows: names trimmed, values as typed, rows without a name left out',
      { records: refs(1) },
      { add: [{ key: ' retry ', value: ' 1 ' }, { key: '  ', value: 'lost' }], remove: [' x-error ', '', 'trace'] },
      { records: refs(1), target: 'orders-retry', keepPartition: false, keepTimestamp: false, headers: { add: [{ key: 'retry', value: ' 1 ' }], remove: ['x-error', 'trace'] } },
    ],
  ])('%s', (_case, choice, form, body) => {
    expect(republishRequest(choice, { ...FORM, ...form })).toEqual(body);
  });
});
