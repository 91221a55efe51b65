package io.nerio.agent.message;

import java.util.List;

/**
 * One record to write; key and value as text in the form their encodings name. With a schema format
 * ({@code valueFormat}: AVRO, PROTOBUF or JSON_SCHEMA) the value is JSON text that the agent checks against a
 * registered schema ({@code valueSubject}, default "{topic}-value"; {@code valueSchemaVersion}, default the latest;
 * {@code valueMessage}, the Protobuf message, default the first) and writes in the registry's wire format; the key
 * has the same fields.
 */
public record ProduceRequest(
    String key,
    String keyEncoding,
    String value,
    String valueEncoding,
    Integer partition,
    List<MessageHeader> headers,
    String keyFormat,
    String keySubject,
    Integer keySchemaVersion,
    String keyMessage,
    String valueFormat,
    String valueSubject,
    Integer valueSchemaVersion,
    String valueMessage) {}
