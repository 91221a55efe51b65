package io.nerio.agent.message;

import io.nerio.agent.schema.SchemaCodec;
import io.nerio.agent.schema.SchemaDecoding;

/**
 * How a cluster's key and value bytes become the text a record is answered with; one is chosen per cluster.
 * Every cluster reads text (UTF-8 where the bytes are valid UTF-8, else base64); a cluster with a schema registry
 * also decodes the bytes that carry the registry's header.
 */
@FunctionalInterface
public interface RecordDecoder {
  /** UTF-8 text, or base64 for other bytes; null bytes stay null. */
  RecordDecoder TEXT = (topic, part, bytes) -> Decoded.of(Encoding.read(bytes));

  /** Text as {@link #TEXT}, with the schema's reading beside it where the bytes carry the header. */
  static RecordDecoder withSchemas(SchemaCodec codec) {
    return (topic, part, bytes) -> {
      Encoding.Text text = Encoding.read(bytes);
      return new Decoded(text.text(), text.encoding().name(), codec.decode(bytes));
    };
  }

  enum Part { KEY, VALUE }

  /** The key or value of a record of {@code topic} in its text form. */
  Decoded decode(String topic, Part part, byte[] bytes);

  /**
   * A key or value as text, with the name of the form it is in (STRING, BASE64, NULL). A decoder that reads
   * through a schema adds the schema here, and {@link MessageRecord} carries it beside the text.
   */
  record Decoded(String text, String encoding, SchemaDecoding schema) {
    static Decoded of(Encoding.Text text) {
      return new Decoded(text.text(), text.encoding().name(), null);
    }
  }
}
