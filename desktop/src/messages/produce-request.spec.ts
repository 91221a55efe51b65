import { Encoding, ProduceRequest } from './message.model';
import { ProduceForm, SchemaChoice, buildProduceRequest, protoMessages } from './produce-request';

const form = (over: Partial<ProduceForm> = {}): ProduceForm => ({
  key: '',
  keyEncoding: 'STRING',
  value: '',
  valueEncoding: 'STRING',
  partition: null,
  headers: [],
  ...over,
});

describe('buildProduceRequest', () => {
  it('sends the untouched form as a null key, an empty STRING value, no headers and no partition', () => {
    expect(buildProduceRequest(form())).toEqual({
      key: null,
      keyEncoding: 'NULL',
      value: '',
      valueEncoding: 'STRING',
      partition: null,
      headers: [],
    });
  });

  it.each([
    // key typed, key encoding chosen, key sent, key encoding sent
    ['', 'STRING', null, 'NULL'],
    ['', 'BASE64', null, 'NULL'],
    ['   ', 'BASE64', null, 'NULL'],
    ['\t\n', 'STRING', null, 'NULL'],
    ['order-1', 'STRING', 'order-1', 'STRING'],
    ['  spaced  ', 'STRING', '  spaced  ', 'STRING'],
    ['AAEC', 'BASE64', 'AAEC', 'BASE64'],
  ] as [string, Encoding, string | null, Encoding][])('key %j as %s is sent as %j (%s)', (key, keyEncoding, sent, sentEncoding) => {
    const request = buildProduceRequest(form({ key, keyEncoding }));
    expect([request.key, request.keyEncoding]).toEqual([sent, sentEncoding]);
  });

  it.each([
    // value typed, value encoding, value sent
    ['  {"a": 1}\n', 'STRING', '  {"a": 1}\n'],
    ['', 'STRING', ''],
    ['AAEC', 'BASE64', 'AAEC'],
    ['text typed before choosing NULL', 'NULL', null],
    ['', 'NULL', null],
  ] as [string, Encoding, string | null][])('value %j as %s is sent as %j', (value, valueEncoding, sent) => {
    const request = buildProduceRequest(form({ value, valueEncoding }));
    expect([request.value, request.valueEncoding]).toEqual([sent, valueEncoding]);
  });

  it('sends named header rows in screen order, names trimmed, values as typed, duplicates kept', () => {
    const request = buildProduceRequest(
      form({
        partition: 2,
        headers: [
          { key: ' trace-id ', value: ' abc ' },
          { key: '   ', value: 'dropped: no name' },
          { key: '', value: '' },
          { key: 'tag', value: '' },
          { key: 'tag', value: 'second' },
        ],
      }),
    );
    expect(request.partition).toBe(2);
    expect(request.headers).toEqual([
      { key: 'trace-id', value: ' abc ', encoding: 'STRING' },
      { key: 'tag', value: '', encoding: 'STRING' },
      { key: 'tag', value: 'second', encoding: 'STRING' },
    ]);
  });
});

describe('buildProduceRequest with a schema', () => {
  const avro = (over: Partial<SchemaChoice> = {}): SchemaChoice => ({ format: 'AVRO', subject: '', version: null, message: 'ignored', ...over });

  it.each([
    // what the form holds, what is sent for the value
    [
      'the default subject and the latest version, as JSON text',
      { value: '{"id":1}', valueEncoding: 'BASE64', valueSchema: avro() },
      { value: '{"id":1}', valueEncoding: 'STRING', valueFormat: 'AVRO', valueSubject: 'orders-value', valueSchemaVersion: null, valueMessage: null },
    ],
    [
      'a chosen subject, trimmed, and version',
      { value: '{}', valueSchema: avro({ format: 'JSON_SCHEMA', subject: ' shared-order ', version: 3 }) },
      { valueFormat: 'JSON_SCHEMA', valueSubject: 'shared-order', valueSchemaVersion: 3, valueMessage: null },
    ],
    [
      'the Protobuf message chosen',
      { value: '{}', valueSchema: avro({ format: 'PROTOBUF', message: 'shop.Refund' }) },
      { valueFormat: 'PROTOBUF', valueSubject: 'orders-value', valueMessage: 'shop.Refund' },
    ],
    [
      'no Protobuf message chosen: the first',
      { value: '{}', valueSchema: avro({ format: 'PROTOBUF', message: '' }) },
      { valueFormat: 'PROTOBUF', valueMessage: null },
    ],
  ] as [string, Partial<ProduceForm>, Partial<ProduceRequest>][])('sends a value with %s', (_case, over, sent) => {
    const request = buildProduceRequest(form(over), 'orders');
    expect(request).toMatchObject(sent);
    expect(Object.keys(request).filter((k) => k.startsWith('key'))).toEqual(['key', 'keyEncoding']);
  });

  it('sends a tombstone without schema fields whatever format was chosen', () => {
    const request = buildProduceRequest(form({ value: '{"id":1}', valueEncoding: 'NULL', valueSchema: avro() }), 'orders');
    expect(request).toEqual(buildProduceRequest(form({ valueEncoding: 'NULL' }), 'orders'));
    expect(request.value).toBeNull();
  });

  it('writes a key through its own schema, and a blank key as no key', () => {
    const keySchema = avro({ format: 'PROTOBUF', version: 2, message: 'shop.OrderKey' });
    const keyed = buildProduceRequest(form({ key: '{"n":5}', keyEncoding: 'BASE64', keySchema, value: 'plain' }), 'orders');
    expect(keyed).toMatchObject({
      key: '{"n":5}',
      keyEncoding: 'STRING',
      keyFormat: 'PROTOBUF',
      keySubject: 'orders-key',
      keySchemaVersion: 2,
      keyMessage: 'shop.OrderKey',
      value: 'plain',
      valueEncoding: 'STRING',
    });
    expect('valueFormat' in keyed).toBe(false);
    const blank = buildProduceRequest(form({ key: '  ', keySchema }), 'orders');
    expect([blank.key, blank.keyEncoding, 'keyFormat' in blank]).toEqual([null, 'NULL', false]);
  });
});

describe('protoMessages', () => {
  it('lists the top-level messages with their package, skipping nested ones, enums, comments and strings', () => {
    const proto = `syntax = "proto3";
      // message Commented {}
      package shop.v1;
      import "google/protobuf/timestamp.proto";
      /* message Blocked { } */
      message Order { message Line { string sku = 1; } string note = 1 [json_name = "message Fake {"]; }
      enum Kind { A = 0; }
      message Refund { Order order = 1; }`;
    expect(protoMessages(proto)).toEqual(['shop.v1.Order', 'shop.v1.Refund']);
    expect(protoMessages('syntax = "proto3"; message Only { int32 a = 1; }')).toEqual(['Only']);
  });
});
