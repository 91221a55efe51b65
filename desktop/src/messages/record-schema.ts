import { MessageRecord, RecordSchema, SchemaFormat } from './message.model';

export const FORMAT_LABELS: Record<SchemaFormat, string> = { AVRO: 'Avro', PROTOBUF: 'Protobuf', JSON_SCHEMA: 'JSON Schema' };

/** A key or value as the view draws it. */
export interface ShownSide {
  /** The text drawn: the decoded JSON, or the record's own text. */
  text: string | null;
  decoded: boolean;
  /** Beside the eyebrow: the format and schema id when decoded, else the text's encoding. */
  label: string;
  /** Why a value carrying the registry's header is shown raw. */
  note: string | null;
}

/**
 * The decoded JSON when the agent could decode the side and the user has not asked for raw; otherwise the real
 * text, with the agent's reason when decoding failed.
 */
export function shownSide(record: MessageRecord, side: 'key' | 'value', raw: boolean): ShownSide {
  const schema: RecordSchema | null | undefined = side === 'key' ? record.keySchema : record.valueSchema;
  const text = side === 'key' ? record.key : record.value;
  const encoding = side === 'key' ? record.keyEncoding : record.valueEncoding;
  if (schema && schema.json !== null && !raw) {
    return { text: schema.json, decoded: true, label: schemaLabel(schema), note: null };
  }
  return { text, decoded: false, label: encoding, note: schema?.error ?? null };
}

/** Whether any record on screen has something the Raw switch would change. */
export function hasDecoded(records: readonly MessageRecord[]): boolean {
  return records.some((r) => r.keySchema?.json != null || r.valueSchema?.json != null);
}

function schemaLabel(schema: RecordSchema): string {
  const format = schema.format ? FORMAT_LABELS[schema.format] : 'Schema';
  const where = schema.subject ? ` · ${schema.subject}${schema.version !== null ? ` v${schema.version}` : ''}` : '';
  return `${format} · id ${schema.schemaId}${where}`;
}
