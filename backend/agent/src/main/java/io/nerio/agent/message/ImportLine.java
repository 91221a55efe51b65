package io.nerio.agent.message;

import com.fasterxml.jackson.core.JsonParseException;
import com.fasterxml.jackson.databind.ObjectReader;
import com.fasterxml.jackson.databind.exc.MismatchedInputException;
import io.nerio.agent.core.Json;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.TopicLookup;
import java.io.IOException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;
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

  private static final ObjectReader READER = Json.mapper().readerFor(ImportLine.class);

  /** What a topic asks of every record, read once before the import starts. */
  record Target(String topic, int partitions, boolean compacted) {}

  static ImportLine read(byte[] bytes, int length) {
    ImportLine line;
    try {
      line = READER.readValue(bytes, 0, length);
    } catch (JsonParseException e) {
      throw Problem.badRequest("The line is not valid JSON (column " + e.getLocation().getColumnNr() + ").");
    } catch (MismatchedInputException e) {
      String field = e.getPath().stream().map(ref -> ref.getFieldName() != null ? ref.getFieldName()
          : "[" + ref.getIndex() + "]").collect(Collectors.joining("."));
      throw Problem.badRequest(field.isEmpty() ? "The line is not a JSON object; each line holds one record."
          : "The field “" + field + "” of the line does not have the expected type.");
    } catch (IOException e) {
      throw Problem.badRequest("The line is not valid JSON.");
    }
    if (line == null) {
      throw Problem.badRequest("The line is not a JSON object; each line holds one record.");
    }
    return line;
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
