import { diffLines } from 'diff';
import { reformatJson } from '../messages/json-viewer/pretty-json';

/** A schema as shown: Avro and JSON Schema indented (numbers kept as written), Protobuf as its own text. */
export function schemaText(schema: string, schemaType: string | null): string {
  if ((schemaType ?? 'AVRO').toUpperCase() === 'PROTOBUF') {
    return schema;
  }
  return reformatJson(schema.trim()) ?? schema;
}

/** One line of a diff: kept, only in the older version ("-"), or only in the newer ("+"). */
export interface DiffLine {
  kind: ' ' | '-' | '+';
  text: string;
}

/** The lines of `older` against `newer`, both as shown, in reading order. */
export function schemaDiff(older: string, newer: string): DiffLine[] {
  // A last line with and without its newline is the same line.
  const ended = (text: string) => (text.endsWith('\n') ? text : `${text}\n`);
  const lines: DiffLine[] = [];
  for (const part of diffLines(ended(older), ended(newer))) {
    const kind = part.added ? '+' : part.removed ? '-' : ' ';
    for (const text of part.value.slice(0, -1).split('\n')) {
      lines.push({ kind, text });
    }
  }
  return lines;
}
