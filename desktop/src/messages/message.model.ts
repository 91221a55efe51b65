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

export type SearchDirection = 'FORWARD' | 'BACKWARD';

/** Why a search ended: the agent's reasons, CANCELLED also when the user stops it. */
export type SearchEnd = 'LIMIT' | 'END_OF_RANGE' | 'MAX_SCANNED' | 'CANCELLED';

/** A search as the agent takes it; null and '' leave a key out. */
export interface SearchQuery {
  text: string;
  key: string;
  /** A CEL expression over key, value, headers, partition, offset, timestamp and size. */
  filter: string;
  /** Milliseconds since the epoch; null reads from the earliest record. */
  from: number | null;
  /** Milliseconds since the epoch; null ends at the end offsets captured when the scan starts. */
  to: number | null;
  direction: SearchDirection;
  limit: number | null;
}

/** How far a search has read one partition: `position` runs between `start` and `end`. */
export interface PartitionProgress {
  partition: number;
  position: number;
  start: number;
  end: number;
}

export interface SearchProgress {
  scanned: number;
  matched: number;
  /** Records the filter could not evaluate. */
  skipped: number;
  recordsPerSecond: number;
  partitions: PartitionProgress[];
}

/** What a running search reports; after `stop` nothing more arrives. */
export interface SearchListener {
  match(record: MessageRecord): void;
  progress(progress: SearchProgress): void;
  done(reason: SearchEnd): void;
  /** The agent's sentence: a refusal before the stream opened, or a failure during the scan. */
  failed(message: string, refused: boolean): void;
}

/** A record named by where it lives; the agent reads its bytes from Kafka. */
export interface RecordRef {
  partition: number;
  offset: number;
}

/** A search as the agent's republish takes it: the search's query keys as one JSON object, without a limit. */
export interface RecordQuery {
  from?: 'TIMESTAMP';
  timestamp?: number;
  to?: number;
  direction?: SearchDirection;
  key?: string;
  text?: string;
  filter?: string;
}

/** What the user chose to act on: records by position, or every match of a search (its count when known). */
export type RecordChoice = { records: RecordRef[] } | { query: RecordQuery; count: number | null };

export interface HeaderChanges {
  add: { key: string; value: string }[];
  remove: string[];
}

/** Which records to send again, and where: a list or a search, to one topic or to the topic each names in a header. */
export interface RepublishRequest {
  records?: RecordRef[];
  query?: RecordQuery;
  target?: string;
  targetFromHeader?: string;
  keepPartition: boolean;
  keepTimestamp: boolean;
  headers: HeaderChanges;
  dryRun?: boolean;
}

export const JOB_RUNNING = 'RUNNING' as const;

export type RecordJobState = 'RUNNING' | 'COMPLETED' | 'CANCELLED' | 'FAILED';

/** A record that was not sent, and why. */
export interface RecordFailure {
  partition: number;
  offset: number;
  message: string;
}

/** A record whose header names a topic the cluster does not have. */
export interface MissingTopic extends RecordRef {
  topic: string;
}

/** A republish running in the agent, in the topic copy's shape. */
export interface RecordJob {
  id: string;
  state: RecordJobState;
  /** Null for a redrive, which sends each record to the topic its `targetFromHeader` names. */
  target: string | null;
  targetFromHeader?: string | null;
  sent: number;
  /** The records asked for; for a search, null until its scan has ended. */
  total: number | null;
  failed: number;
  /** A redrive's records without the header or naming a missing topic. */
  skipped?: number;
  error: string | null;
  startedAt: string | null;
  finishedAt: string | null;
  /** The first records it could not write. */
  failures?: RecordFailure[];
  /** A redrive's skipped records, the first of each kind. */
  missingTopic?: MissingTopic[];
  noHeader?: RecordRef[];
}

/** A redrive's dry run: how many records go to each topic, and those it would skip (the first of each, with their totals). */
export interface RedrivePlan {
  targets: Record<string, number>;
  missingTopic: MissingTopic[];
  missingTopicTotal?: number;
  noHeader: RecordRef[];
  noHeaderTotal?: number;
  /** Records read; with an `end` other than END_OF_RANGE the counts are of those only. */
  scanned?: number;
  end?: string;
}

/** How an import reads its file: `keepPartition` sends each record to the partition its line names; `values` reads each line as a plain value. */
export interface ImportOptions {
  keepPartition: boolean;
  values: boolean;
}

/** An import's answer once its last record is acknowledged; `line` counts from 1. */
export interface ImportResult {
  written: number;
  failed: number;
  failures: { line: number; message: string }[];
}
