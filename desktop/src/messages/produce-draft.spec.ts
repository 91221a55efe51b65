import { RecordSchema } from './message.model';
import { produceDraft } from './produce-draft';
import { record } from './testing/fake-event-stream';

const decoded = (over: Partial<RecordSchema>): RecordSchema => ({ format: 'AVRO', schemaId: 7, subject: 'orders-value', version: 3, json: '{"id":1}', error: null, ...over });

describe('produceDraft', () => {
  it.each([
    ['text key and value', { key: 'k1', value: '{"a":1}' }, { text: 'k1', format: 'STRING' }, { text: '{"a":1}', format: 'STRING' }],
    ['base64 sides stay base64', { key: 'AAE=', keyEncoding: 'BASE64', value: '/w==', valueEncoding: 'BASE64' }, { text: 'AAE=', format: 'BASE64' }, { text: '/w==', format: 'BASE64' }],
    ['a null key is blank, a null value a tombstone', { key: null, keyEncoding: 'NULL', value: null, valueEncoding: 'NULL' }, { text: '', format: 'STRING' }, { text: '', format: 'NULL' }],
  ] as const)('%s', (_case, over, key, value) => {
    const draft = produceDraft(record({ partition: 4, ...over }));
    expect(draft.key).toEqual({ ...key, subject: '', version: null });
    expect(draft.value).toEqual({ ...value, subject: '', version: null });
    expect(draft.partition).toBe(4);
  });

  it('takes the decoded JSON of a side with a schema, with its format, subject and version; one that failed to decode stays raw', () => {
    const draft = produceDraft(
      record({
        key: 'AAAAAAc=',
        keyEncoding: 'BASE64',
        keySchema: decoded({ format: 'PROTOBUF', subject: 'orders-key', version: 1, json: '{"k":"x"}' }),
        value: 'AAAAAAcC',
        valueEncoding: 'BASE64',
        valueSchema: decoded({ json: null, error: 'Schema 7 is not in the registry.' }),
      }),
    );
    expect(draft.key).toEqual({ text: '{"k":"x"}', format: 'PROTOBUF', subject: 'orders-key', version: 1 });
    expect(draft.value).toEqual({ text: 'AAAAAAcC', format: 'BASE64', subject: '', version: null });
  });

  it('keeps text headers in order, repeated names too, and counts the others it leaves out', () => {
    const draft = produceDraft(
      record({
        headers: [
          { key: 'trace', value: 'a', encoding: 'STRING' },
          { key: 'blob', value: 'AAE=', encoding: 'BASE64' },
          { key: 'trace', value: 'b', encoding: 'STRING' },
          { key: 'none', value: '', encoding: 'NULL' },
        ],
      }),
    );
    expect([draft.headers, draft.leftOutHeaders]).toEqual([
      [
        { key: 'trace', value: 'a' },
        { key: 'trace', value: 'b' },
      ],
      2,
    ]);
  });
});
