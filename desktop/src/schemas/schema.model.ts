/** A schema's kind as the registry names it; registries leave it out (null) for Avro. */
export type SchemaType = 'AVRO' | 'PROTOBUF' | 'JSON';

/** The compatibility levels a registry accepts. */
export const COMPATIBILITY_LEVELS = [
  'BACKWARD',
  'BACKWARD_TRANSITIVE',
  'FORWARD',
  'FORWARD_TRANSITIVE',
  'FULL',
  'FULL_TRANSITIVE',
  'NONE',
] as const;

/** One row of the subject list. */
export interface SubjectSummary {
  subject: string;
  schemaType: string | null;
  latestVersion: number;
  id: number;
  /** The subject's own level, or the global one when it has none. */
  compatibility: string | null;
}

/** Another subject's version a schema imports, under the name the schema uses for it. */
export interface SchemaReference {
  name: string;
  subject: string;
  version: number;
}

export interface SchemaVersion {
  subject: string;
  version: number;
  id: number;
  schemaType: string | null;
  schema: string;
  references: SchemaReference[];
}

export interface RegisterSchema {
  schema: string;
  schemaType: SchemaType;
  references: SchemaReference[];
}

export interface Registered {
  id: number;
  version: number;
}

export interface Compatibility {
  compatibility: string;
}

/** "Avro", "Protobuf" or "JSON Schema" for the registry's name of a kind (absent: Avro). */
export function schemaTypeLabel(schemaType: string | null | undefined): string {
  switch ((schemaType ?? 'AVRO').toUpperCase()) {
    case 'PROTOBUF':
      return 'Protobuf';
    case 'JSON':
    case 'JSON_SCHEMA':
      return 'JSON Schema';
    case 'AVRO':
      return 'Avro';
    default:
      return schemaType ?? 'Avro';
  }
}
