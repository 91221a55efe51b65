package io.nerio.agent.message;

import java.io.IOException;
import java.util.function.Predicate;
import org.apache.kafka.clients.consumer.ConsumerRecord;

/**
 * The one way a read record travels: decoded with the cluster's {@link RecordDecoder}, kept or dropped by the
 * filter, and handed to the {@link RecordSink}. Browse and the live tail read through it; so will export and
 * search, each with its own filter and sink.
 */
final class RecordFlow implements RecordScan.Flow {
  private final RecordDecoder decoder;
  private final Predicate<MessageRecord> filter;
  private final RecordSink sink;

  RecordFlow(RecordDecoder decoder, Predicate<MessageRecord> filter, RecordSink sink) {
    this.decoder = decoder;
    this.filter = filter;
    this.sink = sink;
  }

  /** Every record passes. */
  RecordFlow(RecordDecoder decoder, RecordSink sink) {
    this(decoder, record -> true, sink);
  }

  /** Decodes one record and, if the filter keeps it, hands it on; says whether it was kept. */
  @Override
  public boolean accept(ConsumerRecord<byte[], byte[]> read, String position) throws IOException {
    MessageRecord record = MessageRecord.of(read, decoder);
    if (!filter.test(record)) {
      return false;
    }
    sink.record(record, position);
    return true;
  }

  /**
   * The records a filter keeps handed on as read from Kafka, for a reader that writes them again and must not
   * take its bytes from their text. A record is decoded only when there is a filter ({@code filter} null: all).
   */
  static RecordScan.Flow raw(RecordDecoder decoder, Predicate<MessageRecord> filter, RawSink sink) {
    return (read, position) -> {
      if (filter != null && !filter.test(MessageRecord.of(read, decoder))) {
        return false;
      }
      sink.record(read);
      return true;
    };
  }

  /** Where {@link #raw} hands records on. */
  interface RawSink {
    void record(ConsumerRecord<byte[], byte[]> record) throws IOException;
  }

  /** Ends one batch (a poll, or the whole of a browse). */
  @Override
  public void flush() throws IOException {
    sink.flush();
  }
}
