package io.nerio.agent.message;

/**
 * How a cluster's key and value bytes become the text a record is answered with; one is chosen per cluster.
 * Today every cluster reads text: UTF-8 where the bytes are valid UTF-8, else base64.
 */
@FunctionalInterface
public interface RecordDecoder {
  /** UTF-8 text, or base64 for other bytes; null bytes stay null. */
  RecordDecoder TEXT = (topic, part, bytes) -> Decoded.of(Encoding.read(bytes));

  enum Part { KEY, VALUE }

  /** The key or value of a record of {@code topic} in its text form. */
  Decoded decode(String topic, Part part, byte[] bytes);

  /**
   * A key or value as text, with the name of the form it is in (STRING, BASE64, NULL). A decoder that reads
   * through a schema adds the schema here, and {@link MessageRecord} carries it beside the text.
   */
  record Decoded(String text, String encoding) {
    static Decoded of(Encoding.Text text) {
      return new Decoded(text.text(), text.encoding().name());
    }
  }
}
