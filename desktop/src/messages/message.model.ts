/** How a key or value text stands for Kafka's bytes; "NULL" means there are none. */
export type Encoding = 'STRING' | 'BASE64' | 'NULL';

export type Position = 'LATEST' | 'EARLIEST' | 'OFFSET' | 'TIMESTAMP';

/** The start positions the browser offers, in this order. */
export const POSITIONS: readonly Position[] = ['LATEST', 'EARLIEST', 'OFFSET', 'TIMESTAMP'];

export interface MessageHeader {
  key: string;
  value: string;
  /** How `value` carries the header's bytes: UTF-8 text, base64, or NULL for a header without a value. */
  encoding: Encoding;
}

/** The registry format a key or value was written in. */
export type SchemaFormat = 'AVRO' | 'PROTOBUF' | 'JSON_SCHEMA';

/**
 * What the agent made of a key or value that starts with the registry's header: the decoded JSON, or the
 * sentence saying why it could not be decoded (exactly one of the two is set).
 */
export interface RecordSchema {
  format: SchemaFormat | null;
  schemaId: number | null;
  subject: string | null;
  version: number | null;
  json: string | null;
  error: string | null;
}

export interface MessageRecord {
  partition: number;
  offset: number;
  /** Milliseconds since the epoch. */
  timestamp: number;
  key: string | null;
  keyEncoding: Encoding;
  value: string | null;
  valueEncoding: Encoding;
  headers: MessageHeader[];
  serializedValueSize: number;
  /** Present only when the bytes carry the registry's header. */
  keySchema?: RecordSchema | null;
  valueSchema?: RecordSchema | null;
}

export interface BrowseQuery {
  position: Position;
  partition: number | null;
  offset: number | null;
  /** Milliseconds since the epoch. */
  timestamp: number | null;
  limit: number | null;
}

export interface BrowseResult {
  records: MessageRecord[];
  truncated: boolean;
}

export interface ProduceHeader extends MessageHeader {
  encoding: 'STRING';
}

export interface ProduceRequest {
  key: string | null;
  keyEncoding: Encoding;
  /** With a format, `key` is JSON the agent checks against the subject's schema and writes in the wire format. */
  keyFormat?: SchemaFormat;
  keySubject?: string;
  /** Null: the latest version. */
  keySchemaVersion?: number | null;
  /** The Protobuf message's full name; null: the schema's first message. */
  keyMessage?: string | null;
  value: string | null;
  valueEncoding: Encoding;
  valueFormat?: SchemaFormat;
  valueSubject?: string;
  valueSchemaVersion?: number | null;
  valueMessage?: string | null;
  partition: number | null;
  headers: ProduceHeader[];
}

export interface ProduceResult {
  partition: number;
  offset: number;
}

/** A running live tail; after `stop` no record or error reaches the caller. */
export interface LiveTailHandle {
  stop(): void;
}

/** A record's identity on screen. */
export function recordId(record: Pick<MessageRecord, 'partition' | 'offset'>): string {
  return `${record.partition}-${record.offset}`;
}
