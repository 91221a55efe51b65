package io.nerio.agent.message;

import com.fasterxml.jackson.core.JsonFactory;
import com.fasterxml.jackson.core.JsonParseException;
import com.fasterxml.jackson.core.JsonParser;
import com.fasterxml.jackson.core.JsonToken;
import com.fasterxml.jackson.core.io.SerializedString;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.TopicLookup;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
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
record ImportLine(Integer partition, Long timestamp, byte[] key, String keyEncoding, byte[] value,
    String valueEncoding, List<MessageHeader> headers) {

  private static final JsonFactory JSON = new JsonFactory();

  /** What a topic asks of every record, read once before the import starts. */
  record Target(String topic, int partitions, boolean compacted) {}

  /**
   * Reads the lines of one import, on one thread. A key's or value's text is kept as the UTF-8 bytes it stands for,
   * made from the parser's characters with an encoder and a buffer kept from line to line: no string per field.
   */
  static final class Reader {
    private final CharsetEncoder utf8 = StandardCharsets.UTF_8.newEncoder()
        .onMalformedInput(CodingErrorAction.REPORT)
        .onUnmappableCharacter(CodingErrorAction.REPORT);
    private ByteBuffer encoded = ByteBuffer.allocate(4096);

    /**
     * One parser over the lines of a chunk, from the line it was made at to the end of the chunk's bytes: a parser
     * per line cost a fifth of the time to read a line and most of its garbage. Null when there is none; it serves
     * only lines of that chunk.
     */
    private JsonParser run;
    private byte[] runBytes;
    private long runChunk;
    private int runStart;

    /**
     * Reads the line with the streaming parser (a bulk import reads millions): only the fields an import uses, each
     * once, of its own type; anything else in the line is skipped. {@code chunk} and {@code end} say where the line
     * lies: the bytes up to {@code end} are the same, and hold the lines that follow it, as long as {@code chunk}
     * (a count of the chunks read) stays the same; {@code end} is -1 for a line put together from two chunks.
     */
    ImportLine read(byte[] bytes, int offset, int length, long chunk, int end) {
      ImportLine line = end >= 0 ? inRun(bytes, offset, length, chunk, end) : null;
      if (line == null) {
        stopRun();
        return ImportLine.read(this, bytes, offset, length);
      }
      return line;
    }

    /**
     * The line read by the chunk's parser, or null when it cannot be: then the line is read alone, which gives every
     * refusal its exact sentence and column. The run's parser reads only lines that are one object and nothing else.
     */
    private ImportLine inRun(byte[] bytes, int offset, int length, long chunk, int end) {
      try {
        if (run == null || runBytes != bytes || runChunk != chunk || offset < runStart) {
          stopRun();
          run = JSON.createParser(bytes, offset, end - offset);
          runBytes = bytes;
          runChunk = chunk;
          runStart = offset;
          run.nextToken();
        }
        // The run's parser stands on the first token after the line before: this line's opening brace.
        if (!run.hasToken(JsonToken.START_OBJECT) || at(run) < offset || at(run) >= offset + length) {
          stopRun();
          return null;
        }
        ImportLine line = ImportLine.readObject(this, run, length);
        // The object ends within the line, and nothing else follows in it: the next token is past its end, or there
        // is none.
        if (at(run) >= offset + length) {
          stopRun();
          return null;
        }
        JsonToken next = run.nextToken();
        if (next != null && at(run) < offset + length) {
          stopRun();
          return null;
        }
        if (next == null) {
          stopRun();
        }
        return line;
      } catch (IOException | RuntimeException e) {
        stopRun();
        return null;
      }
    }

    /** Where the parser's current token begins in the chunk. */
    private long at(JsonParser parser) {
      return runStart + parser.currentTokenLocation().getByteOffset();
    }

    private void stopRun() {
      if (run != null) {
        try {
          run.close();
        } catch (IOException e) {
          // nothing held but the parser's own buffers
        }
        run = null;
      }
    }

    /** The UTF-8 bytes of the parser's string, or {@link Encoding#UNPAIRED} when it holds an unpaired surrogate. */
    private byte[] utf8(JsonParser parser, int lineBytes) throws IOException {
      // A string's UTF-8 is never longer than the line's bytes that wrote it (escapes only shorten it).
      if (encoded.capacity() < lineBytes) {
        encoded = ByteBuffer.allocate(Math.max(lineBytes, encoded.capacity() * 2));
      }
      encoded.clear();
      utf8.reset();
      CharBuffer chars = CharBuffer.wrap(parser.getTextCharacters(), parser.getTextOffset(), parser.getTextLength());
      if (utf8.encode(chars, encoded, true).isError() || utf8.flush(encoded).isError()) {
        return Encoding.UNPAIRED;
      }
      return Arrays.copyOf(encoded.array(), encoded.position());
    }
  }

  private static ImportLine read(Reader reader, byte[] bytes, int offset, int length) {
    try (JsonParser parser = JSON.createParser(bytes, offset, length)) {
      if (parser.nextToken() != JsonToken.START_OBJECT) {
        throw notAnObject();
      }
      ImportLine line = readObject(reader, parser, length);
      if (parser.nextToken() != null) {
        throw Problem.badRequest("The line holds more than one JSON value; each line holds one record.");
      }
      return line;
    } catch (JsonParseException e) {
      throw Problem.badRequest("The line is not valid JSON (column " + e.getLocation().getColumnNr() + ").");
    } catch (IOException e) {
      throw Problem.badRequest("The line is not valid JSON.");
    }
  }

  /** The fields of the object the parser stands at the start of, up to its end. */
  private static ImportLine readObject(Reader reader, JsonParser parser, int length) throws IOException {
    Integer partition = null;
    Long timestamp = null;
    byte[] key = null;
    byte[] value = null;
    String keyEncoding = null;
    String valueEncoding = null;
    List<MessageHeader> headers = null;
    int seen = 0;
    int next = 0;
    while (true) {
      // Lines an export wrote have its fields in its order: the name expected next is matched on the bytes.
      if (next < EXPORT.size()) {
        parser.nextFieldName(EXPORT_NAMES[next]);
      } else {
        parser.nextToken();
      }
      if (!parser.hasToken(JsonToken.FIELD_NAME)) {
        break;
      }
      String name = parser.currentName();
      JsonToken token = parser.nextToken();
      int field = EXPORT.indexOf(name);
      if (field >= 0) {
        next = field + 1;
      }
      if (field < 0 || field == OFFSET || field == SIZE) {
        parser.skipChildren();
        continue;
      }
      if ((seen & 1 << field) != 0) {
        throw Problem.badRequest("The field “" + name + "” appears more than once in the line.");
      }
      seen |= 1 << field;
      switch (field) {
        case PARTITION -> partition = token == JsonToken.VALUE_NULL ? null : whole(parser, name, true).intValue();
        case TIMESTAMP -> timestamp = token == JsonToken.VALUE_NULL ? null : whole(parser, name, false);
        case HEADERS -> headers = headers(parser);
        case KEY -> key = isNull(parser, name) ? null : reader.utf8(parser, length);
        case VALUE -> value = isNull(parser, name) ? null : reader.utf8(parser, length);
        case KEY_ENCODING -> keyEncoding = encoding(parser, name);
        default -> valueEncoding = encoding(parser, name);
      }
    }
    return new ImportLine(partition, timestamp, key, keyEncoding, value, valueEncoding, headers);
  }

  /** The fields of an exported record, in the order the export writes them; an import reads all but two. */
  private static final List<String> EXPORT = List.of("partition", "offset", "timestamp", "key", "keyEncoding",
      "value", "valueEncoding", "headers", "serializedValueSize");
  private static final int PARTITION = 0;
  private static final int OFFSET = 1;
  private static final int TIMESTAMP = 2;
  private static final int KEY = 3;
  private static final int KEY_ENCODING = 4;
  private static final int VALUE = 5;
  private static final int HEADERS = 7;
  private static final int SIZE = 8;
  private static final SerializedString[] EXPORT_NAMES =
      EXPORT.stream().map(SerializedString::new).toArray(SerializedString[]::new);

  private static final char[][] SPELLINGS =
      Arrays.stream(Encoding.values()).map(e -> e.name().toCharArray()).toArray(char[][]::new);

  /** An encoding's name: the spellings an export writes without a string made for each line. */
  private static String encoding(JsonParser parser, String name) throws IOException {
    if (parser.currentToken() == JsonToken.VALUE_STRING) {
      char[] chars = parser.getTextCharacters();
      int from = parser.getTextOffset();
      int length = parser.getTextLength();
      for (Encoding known : Encoding.values()) {
        char[] spelling = SPELLINGS[known.ordinal()];
        if (Arrays.equals(chars, from, from + length, spelling, 0, spelling.length)) {
          return known.name();
        }
      }
    }
    return text(parser, name);
  }

  /** Whether a text field is null; a field of another type is refused. */
  private static boolean isNull(JsonParser parser, String name) {
    return switch (parser.currentToken()) {
      case VALUE_STRING -> false;
      case VALUE_NULL -> true;
      default -> throw wrongType(name, "text");
    };
  }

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
    List<MessageHeader> headers = null; // made for the first header: most lines have none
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
          fields[field] = parser.currentToken() == JsonToken.VALUE_STRING ? parser.getText()
              : text(parser, "headers." + name);
        } else {
          parser.skipChildren();
        }
      }
      if (headers == null) {
        headers = new ArrayList<>();
      }
      headers.add(new MessageHeader(fields[0], fields[1], fields[2]));
    }
    return headers == null ? List.of() : headers;
  }

  private static final List<String> HEADER_FIELDS = List.of("key", "value", "encoding");

  private static Problem notAnObject() {
    return Problem.badRequest("The line is not a JSON object; each line holds one record.");
  }

  private static Problem wrongType(String field, String expected) {
    return Problem.badRequest("The field “" + field + "” of the line must be " + expected + ".");
  }

  /** A line of plain value text: its bytes as they are, without key. */
  static ProducerRecord<byte[], byte[]> value(Target target, byte[] bytes, int offset, int length) {
    if (target.compacted()) {
      throw keyNeeded(target);
    }
    return new ProducerRecord<>(target.topic(), null, null, Arrays.copyOfRange(bytes, offset, offset + length));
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
    byte[] keyBytes = Encoding.named(keyEncoding, key == null ? Encoding.NULL : Encoding.STRING, "key").fromUtf8(key, "key");
    if (keyBytes == null && target.compacted()) {
      throw keyNeeded(target);
    }
    byte[] valueBytes = Encoding.named(valueEncoding, value == null ? Encoding.NULL : Encoding.STRING, "value")
        .fromUtf8(value, "value");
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
