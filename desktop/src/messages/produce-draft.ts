import { MessageRecord, RecordSchema } from './message.model';
import { SideFormat } from './produce-request';

/** One side of a record as the producer's fields take it. */
export interface DraftSide {
  text: string;
  format: SideFormat;
  /** The registry subject and version a decoded side was written with; '' and null: the producer's defaults. */
  subject: string;
  version: number | null;
}

/** A record laid out for the producer to send again, changed or not. */
export interface ProduceDraft {
  key: DraftSide;
  value: DraftSide;
  headers: { key: string; value: string }[];
  partition: number;
  /** Headers without a text value, which the producer cannot write, left out. */
  leftOutHeaders: number;
}

const PLAIN = { subject: '', version: null };

function side(text: string | null, encoding: MessageRecord['keyEncoding'], schema: RecordSchema | null | undefined, nullFormat: SideFormat): DraftSide {
  if (schema?.json != null && schema.format) {
    return { text: schema.json, format: schema.format, subject: schema.subject ?? '', version: schema.version };
  }
  if (text === null || encoding === 'NULL') {
    return { text: '', format: nullFormat, ...PLAIN };
  }
  return { text, format: encoding, ...PLAIN };
}

/**
 * The record's key, value, headers and partition for the producer: a side the registry decoded as its JSON
 * with the schema it was written with, other sides as their text or base64; a null key as a blank key and a
 * null value as a tombstone.
 */
export function produceDraft(record: MessageRecord): ProduceDraft {
  const text = record.headers.filter((header) => header.encoding === 'STRING');
  return {
    key: side(record.key, record.keyEncoding, record.keySchema, 'STRING'),
    value: side(record.value, record.valueEncoding, record.valueSchema, 'NULL'),
    headers: text.map(({ key, value }) => ({ key, value })),
    partition: record.partition,
    leftOutHeaders: record.headers.length - text.length,
  };
}
