package io.nerio.agent.message;

import java.io.IOException;
import java.util.function.Predicate;
import org.apache.kafka.clients.consumer.ConsumerRecord;

/**
 * The one way a read record travels: kept or dropped by the filter, which reads the record's bytes as far as it
 * needs, then decoded with the cluster's {@link RecordDecoder} and handed to the {@link RecordSink}. Browse, the
 * live tail, search and export read through it, each with its own filter and sink; decoding only what is kept
 * spares a scan most of its work.
 */
final class RecordFlow implements RecordScan.Flow {
  private final RecordDecoder decoder;
  private final Predicate<ConsumerRecord<byte[], byte[]>> filter;
  private final RecordSink sink;

  RecordFlow(RecordDecoder decoder, Predicate<ConsumerRecord<byte[], byte[]>> filter, RecordSink sink) {
    this.decoder = decoder;
    this.filter = filter;
    this.sink = sink;
  }

  /** Every record passes. */
  RecordFlow(RecordDecoder decoder, RecordSink sink) {
    this(decoder, record -> true, sink);
  }

  /** If the filter keeps the record, decodes it and hands it on; says whether it was kept. */
  @Override
  public boolean accept(ConsumerRecord<byte[], byte[]> read, String position) throws IOException {
    if (!filter.test(read)) {
      return false;
    }
    sink.record(MessageRecord.of(read, decoder), position);
    return true;
  }

  /**
   * The records a filter keeps handed on as read from Kafka, for a reader that writes them again and must not
   * take its bytes from their text.
   */
  static RecordScan.Flow raw(Predicate<ConsumerRecord<byte[], byte[]>> filter, RawSink sink) {
    return (read, position) -> {
      if (!filter.test(read)) {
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
