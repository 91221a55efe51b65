package io.nerio.agent.message;

import io.nerio.agent.core.Problem;
import java.io.IOException;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.BooleanSupplier;
import java.util.function.Predicate;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.consumer.ConsumerRecords;
import org.apache.kafka.clients.consumer.OffsetOutOfRangeException;
import org.apache.kafka.common.TopicPartition;

/**
 * Reads fixed offset ranges of a topic's partitions once, forward (oldest first per partition) or backward (newest
 * first, in chunks from the end), and hands every record to a {@link RecordFlow} until the ranges end, the flow
 * has had enough, the scan has read its most, or someone stops it. Nothing is held beyond one poll or one chunk.
 */
final class RecordScan {
  /** How one scan ended. */
  enum End { LIMIT, END_OF_RANGE, MAX_SCANNED, CANCELLED }

  /** Records of a partition between {@code start} (inclusive) and {@code end} (exclusive). */
  record Range(int partition, long start, long end) {}

  /** Where each record of the ranges goes: decoded and filtered ({@link RecordFlow}), or handed on as read. */
  interface Flow {
    /** Takes one record; says whether it matched. */
    boolean accept(ConsumerRecord<byte[], byte[]> record, String position) throws IOException;

    /** Ends one batch (a poll, or a backward chunk). */
    default void flush() throws IOException {}
  }

  /** What the scan asks of its caller between polls. */
  interface Listener {
    /** After each poll: the scan's state, for progress. Throws to end the scan (a deleted topic, a gone client). */
    void polled(RecordScan scan, boolean empty) throws IOException;
  }

  private static final Duration POLL = Duration.ofMillis(100);
  /** Records per partition a backward chunk reads. */
  private static final int CHUNK = 500;
  private static final Comparator<ConsumerRecord<byte[], byte[]>> NEWEST_FIRST =
      Comparator.<ConsumerRecord<byte[], byte[]>>comparingLong(ConsumerRecord::timestamp).reversed();

  private final Consumer<byte[], byte[]> consumer;
  private final String topic;
  private final Map<Integer, Cursor> cursors = new LinkedHashMap<>();
  private final Flow flow;
  /** The record filter that runs before decoding (a key compared as bytes); null lets every record through. */
  private final Predicate<ConsumerRecord<byte[], byte[]>> raw;
  private final boolean backward;
  private final BooleanSupplier stopped;
  private final Listener listener;
  private final Integer limit;
  private final Long maxScanned;
  private long scanned;
  private long matched;

  RecordScan(Consumer<byte[], byte[]> consumer, String topic, List<Range> ranges, boolean backward, Flow flow,
      Predicate<ConsumerRecord<byte[], byte[]>> raw, Integer limit, Long maxScanned, BooleanSupplier stopped,
      Listener listener) {
    this.consumer = consumer;
    this.topic = topic;
    this.backward = backward;
    ranges.forEach(r -> cursors.put(r.partition(), new Cursor(new TopicPartition(topic, r.partition()), r, backward)));
    this.flow = flow;
    this.raw = raw;
    this.limit = limit;
    this.maxScanned = maxScanned;
    this.stopped = stopped;
    this.listener = listener;
  }

  long scanned() {
    return scanned;
  }

  long matched() {
    return matched;
  }

  /** Each partition's range and how far the scan has come in it: its next offset forward, its low mark backward. */
  Map<Integer, Cursor> cursors() {
    return cursors;
  }

  End run() throws IOException {
    try {
      return backward ? backward() : forward();
    } finally {
      consumer.assign(List.of());
    }
  }

  private End forward() throws IOException {
    List<TopicPartition> open = new ArrayList<>();
    for (Cursor c : cursors.values()) {
      if (c.position < c.end) {
        open.add(c.tp);
      }
    }
    consumer.assign(open);
    for (Cursor c : cursors.values()) {
      if (c.position < c.end) {
        consumer.seek(c.tp, c.position);
      }
    }
    while (!open.isEmpty()) {
      if (stopped.getAsBoolean()) {
        return End.CANCELLED;
      }
      ConsumerRecords<byte[], byte[]> records = poll();
      End end = null;
      for (ConsumerRecord<byte[], byte[]> record : records) {
        Cursor c = cursors.get(record.partition());
        if (c == null || record.offset() < c.position || record.offset() >= c.end) {
          continue;
        }
        c.position = record.offset() + 1;
        end = take(record);
        if (end != null) {
          break;
        }
      }
      flow.flush();
      // A partition is done once its position passed the range, whether or not every offset held a record.
      open.removeIf(tp -> {
        Cursor c = cursors.get(tp.partition());
        if (c.position < c.end) {
          c.position = Math.max(c.position, Math.min(c.end, consumer.position(tp)));
        }
        if (c.position < c.end) {
          return false;
        }
        consumer.pause(List.of(tp));
        return true;
      });
      listener.polled(this, records.isEmpty());
      if (end != null) {
        return end;
      }
    }
    return End.END_OF_RANGE;
  }

  /** Reads a chunk from the unread top of every partition at once, then hands it on newest first. */
  private End backward() throws IOException {
    while (true) {
      Map<TopicPartition, Cursor> pending = new HashMap<>();
      for (Cursor c : cursors.values()) {
        if (c.start < c.position) {
          c.chunkFrom = Math.max(c.start, c.position - CHUNK);
          pending.put(c.tp, c);
        }
      }
      if (pending.isEmpty()) {
        return End.END_OF_RANGE;
      }
      consumer.assign(pending.keySet());
      pending.values().forEach(c -> consumer.seek(c.tp, c.chunkFrom));
      List<ConsumerRecord<byte[], byte[]>> chunk = new ArrayList<>();
      while (!pending.isEmpty()) {
        if (stopped.getAsBoolean()) {
          return End.CANCELLED;
        }
        ConsumerRecords<byte[], byte[]> records = poll();
        for (ConsumerRecord<byte[], byte[]> record : records) {
          Cursor c = pending.get(new TopicPartition(record.topic(), record.partition()));
          if (c != null && record.offset() >= c.chunkFrom && record.offset() < c.position) {
            chunk.add(record);
          }
        }
        pending.values().removeIf(c -> {
          if (consumer.position(c.tp) < c.position) {
            return false;
          }
          consumer.pause(List.of(c.tp));
          return true;
        });
        listener.polled(this, records.isEmpty());
      }
      // Each partition newest first, the partitions merged by time.
      chunk.sort(NEWEST_FIRST.thenComparing(r -> -r.offset()));
      End end = null;
      for (ConsumerRecord<byte[], byte[]> record : chunk) {
        end = take(record);
        if (end != null) {
          break;
        }
      }
      flow.flush();
      for (Cursor c : cursors.values()) {
        if (c.start < c.position) {
          c.position = c.chunkFrom;
        }
      }
      listener.polled(this, false);
      if (end != null) {
        return end;
      }
    }
  }

  /** One record through the flow; the end it brings about, if any. */
  private End take(ConsumerRecord<byte[], byte[]> record) throws IOException {
    scanned++;
    if ((raw == null || raw.test(record)) && flow.accept(record, null)) {
      matched++;
      if (limit != null && matched >= limit) {
        return End.LIMIT;
      }
    }
    if (maxScanned != null && scanned >= maxScanned) {
      return End.MAX_SCANNED;
    }
    return null;
  }

  private ConsumerRecords<byte[], byte[]> poll() {
    try {
      return consumer.poll(POLL);
    } catch (OffsetOutOfRangeException e) {
      // Retention removed records since the ranges were taken: go on from what is left.
      consumer.seekToBeginning(e.partitions());
      return ConsumerRecords.empty();
    } catch (org.apache.kafka.common.errors.AuthorizationException e) {
      throw new Problem(403, "The user is not allowed to read topic “" + topic + "”: " + e.getMessage(), "Not authorized", e);
    }
  }

  /** One partition's range and the scan's place in it. */
  static final class Cursor {
    final TopicPartition tp;
    final long start;
    final long end;
    /** Forward: the next offset to read; backward: everything at or above it has been read. */
    long position;
    long chunkFrom;

    Cursor(TopicPartition tp, Range range, boolean backward) {
      this.tp = tp;
      this.start = range.start();
      this.end = range.end();
      this.position = backward ? end : start;
    }
  }
}
