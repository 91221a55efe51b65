package io.nerio.agent.schema;

import java.util.Locale;

/** The schema kinds a registry holds; its {@code schemaType} is absent for Avro. */
public enum SchemaFormat {
  AVRO,
  PROTOBUF,
  JSON_SCHEMA;

  static SchemaFormat of(String schemaType) {
    if (schemaType == null || schemaType.isEmpty()) {
      return AVRO;
    }
    return switch (schemaType.toUpperCase(Locale.ROOT)) {
      case "AVRO" -> AVRO;
      case "PROTOBUF" -> PROTOBUF;
      case "JSON" -> JSON_SCHEMA;
      default -> null;
    };
  }
}
