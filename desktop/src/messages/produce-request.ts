import { Encoding, ProduceRequest, SchemaFormat } from './message.model';

/** How a side of the record is typed: as text, base64, null (values only) or JSON checked against a schema. */
export type SideFormat = Encoding | SchemaFormat;

/** The producer's choices, in this order: "Text / Base64 / Avro / Protobuf / JSON Schema". */
export const SIDE_FORMATS: readonly { value: SideFormat; label: string }[] = [
  { value: 'STRING', label: 'Text' },
  { value: 'BASE64', label: 'Base64' },
  { value: 'AVRO', label: 'Avro' },
  { value: 'PROTOBUF', label: 'Protobuf' },
  { value: 'JSON_SCHEMA', label: 'JSON Schema' },
];

export const isSchemaFormat = (format: SideFormat): format is SchemaFormat =>
  format === 'AVRO' || format === 'PROTOBUF' || format === 'JSON_SCHEMA';

/** The registered schema a side is written with. */
export interface SchemaChoice {
  format: SchemaFormat;
  /** Blank: the topic's default subject for the side. */
  subject: string;
  /** Null: the latest version. */
  version: number | null;
  /** The Protobuf message's full name; null: the schema's first message. Ignored for other formats. */
  message: string | null;
}

/** The producer's form as it stands. */
export interface ProduceForm {
  key: string;
  keyEncoding: Encoding;
  value: string;
  valueEncoding: Encoding;
  partition: number | null;
  headers: { key: string; value: string }[];
  keySchema?: SchemaChoice | null;
  valueSchema?: SchemaChoice | null;
}

/** "{topic}-key" or "{topic}-value", the subject a registry's default naming gives a topic's keys or values. */
export function defaultSubject(topicName: string, side: 'key' | 'value'): string {
  return `${topicName}-${side}`;
}

/**
 * The record to send: a blank key is no key, texts otherwise go exactly as typed, a "NULL" value is a
 * tombstone whatever the field holds, and header rows without a name are left out. A side with a schema is
 * sent as its JSON text with the subject, version and message the agent encodes it with.
 */
export function buildProduceRequest(form: ProduceForm, topicName = ''): ProduceRequest {
  const key = form.key.trim() === '' ? null : form.key;
  const tombstone = form.valueEncoding === 'NULL';
  const request: ProduceRequest = {
    key,
    keyEncoding: key === null ? 'NULL' : form.keySchema ? 'STRING' : form.keyEncoding,
    value: tombstone ? null : form.value,
    valueEncoding: tombstone ? 'NULL' : form.valueSchema ? 'STRING' : form.valueEncoding,
    partition: form.partition,
    headers: form.headers
      .filter((header) => header.key.trim() !== '')
      .map((header) => ({ key: header.key.trim(), value: header.value, encoding: 'STRING' as const })),
  };
  if (key !== null && form.keySchema) {
    const s = schemaFields(form.keySchema, topicName, 'key');
    Object.assign(request, { keyFormat: s.format, keySubject: s.subject, keySchemaVersion: s.version, keyMessage: s.message });
  }
  if (!tombstone && form.valueSchema) {
    const s = schemaFields(form.valueSchema, topicName, 'value');
    Object.assign(request, { valueFormat: s.format, valueSubject: s.subject, valueSchemaVersion: s.version, valueMessage: s.message });
  }
  return request;
}

function schemaFields(choice: SchemaChoice, topicName: string, side: 'key' | 'value') {
  const subject = choice.subject.trim();
  return {
    format: choice.format,
    subject: subject === '' ? defaultSubject(topicName, side) : subject,
    version: choice.version,
    message: choice.format === 'PROTOBUF' ? choice.message || null : null,
  };
}

/**
 * The full names of the top-level messages of a .proto text, in order: the first is the one a record
 * names with the index list [0]. Comments and string literals are skipped; nested messages are not listed.
 */
export function protoMessages(proto: string): string[] {
  const text = proto.replace(/\/\*[\s\S]*?\*\//g, ' ').replace(/\/\/[^\n]*/g, ' ').replace(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'/g, '""');
  const pkg = /(?:^|[;}\s])package\s+([\w.]+)\s*;/.exec(text)?.[1];
  const names: string[] = [];
  let depth = 0;
  const tokens = /[{}]|\bmessage\s+(\w+)/g;
  for (let match = tokens.exec(text); match; match = tokens.exec(text)) {
    if (match[0] === '{') depth++;
    else if (match[0] === '}') depth = Math.max(0, depth - 1);
    else if (depth === 0) names.push(pkg ? `${pkg}.${match[1]}` : match[1]);
  }
  return names;
}
