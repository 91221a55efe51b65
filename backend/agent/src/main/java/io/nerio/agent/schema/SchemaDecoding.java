package io.nerio.agent.schema;

/**
 * A key or value that carries the registry's wire-format header, decoded: exactly one of {@code json} (the decoded
 * JSON text) and {@code error} (a sentence that says why it could not be) is set. {@code format}, {@code subject}
 * and {@code version} are null when they are not known.
 */
public record SchemaDecoding(SchemaFormat format, int schemaId, String subject, Integer version, String json,
    String error) {

  static SchemaDecoding failed(SchemaFormat format, int schemaId, String subject, Integer version, String error) {
    return new SchemaDecoding(format, schemaId, subject, version, null, error);
  }
}
