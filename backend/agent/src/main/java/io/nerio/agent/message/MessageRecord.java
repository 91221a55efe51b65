package io.nerio.agent.message;

import com.fasterxml.jackson.annotation.JsonInclude;
import io.nerio.agent.schema.SchemaDecoding;
import java.util.ArrayList;
import java.util.List;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.common.header.Header;

/**
 * One Kafka record as read: key and value as text in the form their encoding names, as the decoder gave them.
 * {@code keySchema} and {@code valueSchema} are the registry's reading of bytes that carry its header, and are left
 * out of the answer for bytes that do not.
 */
public record MessageRecord(
    int partition,
    long offset,
    long timestamp,
    String key,
    String keyEncoding,
    String value,
    String valueEncoding,
    List<MessageHeader> headers,
    int serializedValueSize,
    @JsonInclude(JsonInclude.Include.NON_NULL) SchemaDecoding keySchema,
    @JsonInclude(JsonInclude.Include.NON_NULL) SchemaDecoding valueSchema) {

  static MessageRecord of(ConsumerRecord<byte[], byte[]> record, RecordDecoder decoder) {
    RecordDecoder.Decoded key = decoder.decode(record.topic(), RecordDecoder.Part.KEY, record.key());
    RecordDecoder.Decoded value = decoder.decode(record.topic(), RecordDecoder.Part.VALUE, record.value());
    List<MessageHeader> headers = new ArrayList<>();
    for (Header header : record.headers()) {
      Encoding.Text text = Encoding.read(header.value());
      headers.add(new MessageHeader(header.key(), text.text(), text.encoding().name()));
    }
    // Kafka reports -1 for a record without a value; stored, that is no bytes.
    return new MessageRecord(record.partition(), record.offset(), record.timestamp(), key.text(), key.encoding(),
        value.text(), value.encoding(), headers, Math.max(0, record.serializedValueSize()), key.schema(),
        value.schema());
  }
}
