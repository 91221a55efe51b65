package io.nerio.agent.message;

import com.fasterxml.jackson.core.JsonFactory;
import com.fasterxml.jackson.core.JsonParseException;
import com.fasterxml.jackson.core.JsonParser;
import com.fasterxml.jackson.core.JsonToken;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.TopicLookup;
import java.io.IOException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.header.Header;
import org.apache.kafka.common.header.internals.RecordHeader;

/**
 * One line of an import: a record as the NDJSON export writes it ({@link MessageRecord}), its key, value and
 * headers in the encodings it names, so that base64 reads back as the same bytes. The export's other fields
 * (offset, sizes, schema readings) are ignored. Every refusal is a {@link Problem} whose sentence is about the line.
 */
record ImportLine(Integer partition, Long timestamp, String key, String keyEncoding, String value,
    String valueEncoding, List<MessageHeader> headers) {

  private static final JsonFactory JSON = new JsonFactory();

  /** What a topic asks of every record, read once before the import starts. */
  record Target(String topic, int partitions, boolean compacted) {}

  /**
   * Reads the line with the streaming parser (a bulk import reads millions): only the fields an import uses, each
   * once, of its own type; anything else in the line is skipped.
   */
  static ImportLine read(byte[] bytes, int length) {
    try (JsonParser parser = JSON.createParser(bytes, 0, length)) {
      if (parser.nextToken() != JsonToken.START_OBJECT) {
        throw notAnObject();
      }
      Integer partition = null;
      Long timestamp = null;
      String[] texts = new String[4];
      List<MessageHeader> headers = null;
      int seen = 0;
      while (parser.nextToken() == JsonToken.FIELD_NAME) {
        String name = parser.currentName();
        JsonToken value = parser.nextToken();
        int field = FIELDS.indexOf(name);
        if (field < 0) {
          parser.skipChildren();
          continue;
        }
        if ((seen & 1 << field) != 0) {
          throw Problem.badRequest("The field “" + name + "” appears more than once in the line.");
        }
        seen |= 1 << field;
        switch (field) {
          case 4 -> partition = value == JsonToken.VALUE_NULL ? null : whole(parser, name, true).intValue();
          case 5 -> timestamp = value == JsonToken.VALUE_NULL ? null : whole(parser, name, false);
          case 6 -> headers = headers(parser);
          default -> texts[field] = text(parser, name);
        }
      }
      if (parser.nextToken() != null) {
        throw Problem.badRequest("The line holds more than one JSON value; each line holds one record.");
      }
      return new ImportLine(partition, timestamp, texts[0], texts[1], texts[2], texts[3], headers);
    } catch (JsonParseException e) {
      throw Problem.badRequest("The line is not valid JSON (column " + e.getLocation().getColumnNr() + ").");
    } catch (IOException e) {
      throw Problem.badRequest("The line is not valid JSON.");
    }
  }

  /** The fields an import reads: first the four texts, in the order of the record's components. */
  private static final List<String> FIELDS =
      List.of("key", "keyEncoding", "value", "valueEncoding", "partition", "timestamp", "headers");

  private static String text(JsonParser parser, String name) throws IOException {
    return switch (parser.currentToken()) {
      case VALUE_STRING -> parser.getText();
      case VALUE_NULL -> null;
      default -> throw wrongType(name, "text");
    };
  }

  private static Long whole(JsonParser parser, String name, boolean small) throws IOException {
    if (parser.currentToken() != JsonToken.VALUE_NUMBER_INT) {
      throw wrongType(name, "a whole number");
    }
    JsonParser.NumberType type = parser.getNumberType();
    if (type == JsonParser.NumberType.BIG_INTEGER || small && type != JsonParser.NumberType.INT) {
      throw Problem.badRequest("The field “" + name + "” of the line is out of range.");
    }
    return parser.getLongValue();
  }

  private static List<MessageHeader> headers(JsonParser parser) throws IOException {
    if (parser.currentToken() == JsonToken.VALUE_NULL) {
      return null;
    }
    if (parser.currentToken() != JsonToken.START_ARRAY) {
      throw wrongType("headers", "a list");
    }
    List<MessageHeader> headers = new ArrayList<>();
    while (parser.nextToken() != JsonToken.END_ARRAY) {
      if (parser.currentToken() != JsonToken.START_OBJECT) {
        throw wrongType("headers", "a list of objects");
      }
      String[] fields = new String[3];
      while (parser.nextToken() == JsonToken.FIELD_NAME) {
        String name = parser.currentName();
        parser.nextToken();
        int field = HEADER_FIELDS.indexOf(name);
        if (field >= 0) {
          fields[field] = text(parser, "headers." + name);
        } else {
          parser.skipChildren();
        }
      }
      headers.add(new MessageHeader(fields[0], fields[1], fields[2]));
    }
    return headers;
  }

  private static final List<String> HEADER_FIELDS = List.of("key", "value", "encoding");

  private static Problem notAnObject() {
    return Problem.badRequest("The line is not a JSON object; each line holds one record.");
  }

  private static Problem wrongType(String field, String expected) {
    return Problem.badRequest("The field “" + field + "” of the line must be " + expected + ".");
  }

  /** A line of plain value text: its bytes as they are, without key. */
  static ProducerRecord<byte[], byte[]> value(Target target, byte[] bytes, int length) {
    if (target.compacted()) {
      throw keyNeeded(target);
    }
    return new ProducerRecord<>(target.topic(), null, null, Arrays.copyOf(bytes, length));
  }

  /** The record this line stands for; to its own partition when {@code keepPartition}. */
  ProducerRecord<byte[], byte[]> record(Target target, boolean keepPartition) {
    Integer to = null;
    if (keepPartition) {
      if (partition == null) {
        throw Problem.badRequest("The line names no partition, which keepPartition needs.");
      }
      if (partition < 0) {
        throw Problem.badRequest("The partition must be 0 or more, not " + partition + ".");
      }
      TopicLookup.requirePartition(target.topic(), partition, target.partitions());
      to = partition;
    }
    // -1 is how Kafka reports a record without a timestamp: the producer stamps it anew.
    if (timestamp != null && timestamp < -1) {
      throw Problem.badRequest("The timestamp must be 0 or more (milliseconds since 1970), not " + timestamp + ".");
    }
    byte[] keyBytes = Encoding.named(keyEncoding, key == null ? Encoding.NULL : Encoding.STRING, "key").bytes(key, "key");
    if (keyBytes == null && target.compacted()) {
      throw keyNeeded(target);
    }
    byte[] valueBytes = Encoding.named(valueEncoding, value == null ? Encoding.NULL : Encoding.STRING, "value")
        .bytes(value, "value");
    List<Header> recordHeaders = new ArrayList<>(headers == null ? 0 : headers.size());
    if (headers != null) {
      for (MessageHeader header : headers) {
        if (header == null || header.key() == null) {
          throw Problem.badRequest("Every header needs a name.");
        }
        String what = "value of header “" + header.key() + "”";
        recordHeaders.add(new RecordHeader(header.key(),
            Encoding.named(header.encoding(), Encoding.STRING, what).bytes(header.value(), what)));
      }
    }
    Long stamp = timestamp == null || timestamp == -1 ? null : timestamp;
    return new ProducerRecord<>(target.topic(), to, stamp, keyBytes, valueBytes, recordHeaders);
  }

  private static Problem keyNeeded(Target target) {
    return Problem.badRequest("Topic “" + target.topic() + "” is compacted, so each record needs a key, and this line"
        + " has none.");
  }
}
