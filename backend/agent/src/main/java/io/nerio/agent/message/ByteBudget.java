package io.nerio.agent.message;

import org.apache.kafka.clients.consumer.ConsumerRecord;

/**
 * How many bytes of record keys and values one read may hold at once: a browse's records, or the matches a
 * search holds for one event. A read that reaches it stops and says it stopped early, rather than holding
 * whatever a topic of large records would give it.
 */
final class ByteBudget {
  /** The budget of one browse, and of the matches a search holds for one event. */
  static final long READ_BYTES = 16L * 1024 * 1024;

  private final long limit;
  private long held;

  ByteBudget(long limit) {
    this.limit = limit;
  }

  /** The key and value bytes of a record, as the budget counts them. */
  static long size(ConsumerRecord<byte[], byte[]> record) {
    return (record.key() == null ? 0 : record.key().length) + (record.value() == null ? 0 : record.value().length);
  }

  /** Whether {@code bytes} more still fit. */
  boolean fits(long bytes) {
    return held + bytes <= limit;
  }

  boolean exhausted() {
    return held >= limit;
  }

  void hold(long bytes) {
    held += bytes;
  }

  void release(long bytes) {
    held -= bytes;
  }
}
