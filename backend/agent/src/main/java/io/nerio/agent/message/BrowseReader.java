package io.nerio.agent.message;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Problem;
import java.time.Duration;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.Deque;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.consumer.ConsumerRecords;
import org.apache.kafka.clients.consumer.OffsetOutOfRangeException;
import org.apache.kafka.common.TopicPartition;

/**
 * Reads at most {@code limit} records from fixed offset ranges of several partitions with one consumer that has
 * no group, merged across partitions by timestamp while each partition stays in offset order.
 *
 * <p>Forward, it yields the oldest {@code limit} records of the ranges; backward (the newest records), the newest
 * {@code limit}. Each partition is read in chunks, all partitions at once, as far as the merge needs it. It reads
 * one record past the limit to tell exactly whether the ranges held more. The ranges end at offsets fixed before
 * the read, so it never waits for new records.
 *
 * <p>A {@link ByteBudget} bounds the key and value bytes it holds, read or answered: once a read would go past
 * it, the answer ends with the records merged so far (still exactly the first ones in order) and is truncated.
 */
final class BrowseReader {
  /** Records of a partition between {@code from} (inclusive) and {@code until} (exclusive). */
  record Range(int partition, long from, long until) {}

  private static final Duration MAX_POLL = Duration.ofMillis(200);
  private static final Comparator<ConsumerRecord<byte[], byte[]>> ORDER =
      Comparator.<ConsumerRecord<byte[], byte[]>>comparingLong(ConsumerRecord::timestamp)
          .thenComparingInt(ConsumerRecord::partition)
          .thenComparingLong(ConsumerRecord::offset);

  private final Consumer<byte[], byte[]> consumer;
  private final String topic;
  private final boolean backward;
  private final Deadline deadline;
  /** Every record read and kept, whether merged into the answer yet or not. */
  private final ByteBudget held;

  private BrowseReader(Consumer<byte[], byte[]> consumer, String topic, boolean backward, Deadline deadline,
      long budgetBytes) {
    this.consumer = consumer;
    this.topic = topic;
    this.backward = backward;
    this.deadline = deadline;
    this.held = new ByteBudget(budgetBytes);
  }

  /** The records, oldest first, and whether the ranges held more than {@code limit}. */
  record Result(List<ConsumerRecord<byte[], byte[]>> records, boolean truncated) {}

  static Result read(Consumer<byte[], byte[]> consumer, String topic, List<Range> ranges, int limit, boolean backward,
      Deadline deadline, long budgetBytes) {
    return new BrowseReader(consumer, topic, backward, deadline, budgetBytes).merge(ranges, limit, budgetBytes);
  }

  private Result merge(List<Range> ranges, int limit, long budgetBytes) {
    List<Cursor> cursors = new ArrayList<>();
    for (Range range : ranges) {
      if (range.from() < range.until()) {
        cursors.add(new Cursor(range));
      }
    }
    if (cursors.isEmpty()) {
      return new Result(List.of(), false);
    }
    // A chunk of limit + 1 is all that any partition can give to the answer, so one read of all partitions at
    // once is usually enough; only offsets without records (compaction, transaction markers) need another.
    cursors.forEach(c -> c.chunk = limit + 1);

    List<ConsumerRecord<byte[], byte[]>> taken = new ArrayList<>(Math.min(limit + 1, 1024));
    ByteBudget answer = new ByteBudget(budgetBytes);
    boolean spent = false;
    while (taken.size() <= limit) {
      List<Cursor> dry = cursors.stream().filter(c -> c.buffer.isEmpty() && c.unread()).toList();
      if (!dry.isEmpty()) {
        if (held.exhausted()) {
          // The next record in order may be in the part this partition has not read.
          spent = true;
          break;
        }
        fill(dry);
        continue;
      }
      Cursor best = null;
      for (Cursor c : cursors) {
        if (!c.buffer.isEmpty() && (best == null || better(c.head(backward), best.head(backward)))) {
          best = c;
        }
      }
      if (best == null) {
        break;
      }
      long size = ByteBudget.size(best.head(backward));
      if (!answer.fits(size) && !taken.isEmpty()) {
        // One record larger than the whole budget is still shown, alone.
        spent = true;
        break;
      }
      answer.hold(size);
      taken.add(best.take(backward));
    }
    boolean truncated = spent || taken.size() > limit;
    if (taken.size() > limit) {
      taken.remove(taken.size() - 1);
    }
    if (backward) {
      Collections.reverse(taken);
    }
    return new Result(taken, truncated);
  }

  private boolean better(ConsumerRecord<byte[], byte[]> a, ConsumerRecord<byte[], byte[]> b) {
    int order = ORDER.compare(a, b);
    return backward ? order > 0 : order < 0;
  }

  /** Reads the next chunk of each cursor, all partitions at once, up to the end of each chunk. */
  private void fill(List<Cursor> dry) {
    Map<TopicPartition, Cursor> pending = new HashMap<>();
    for (Cursor c : dry) {
      c.planChunk(backward);
      pending.put(c.tp, c);
    }
    consumer.assign(pending.keySet());
    pending.values().forEach(c -> consumer.seek(c.tp, c.chunkFrom));
    while (!pending.isEmpty()) {
      Duration left = deadline.remaining();
      if (left.isZero()) {
        throw new Problem(504, "Reading topic “" + topic + "” took longer than " + MessageService.BROWSE_TIME.toSeconds()
            + " seconds. Try a smaller limit or one partition, and check that the brokers are running.", "Timed out");
      }
      ConsumerRecords<byte[], byte[]> records;
      try {
        records = consumer.poll(left.compareTo(MAX_POLL) < 0 ? left : MAX_POLL);
      } catch (OffsetOutOfRangeException e) {
        // Retention removed the chunk's start since the offsets were taken: go on from what is left.
        consumer.seekToBeginning(e.partitions());
        continue;
      }
      for (ConsumerRecord<byte[], byte[]> record : records) {
        Cursor c = pending.get(new TopicPartition(record.topic(), record.partition()));
        if (c != null && record.offset() >= c.chunkFrom && record.offset() < c.chunkUntil) {
          c.chunkRecords.add(record);
          held.hold(ByteBudget.size(record));
        }
      }
      // A partition is done when its position passed the chunk, whether or not every offset held a record
      // (compacted logs and transaction markers leave gaps).
      pending.values().removeIf(c -> {
        if (consumer.position(c.tp) < c.chunkUntil) {
          return false;
        }
        consumer.pause(List.of(c.tp));
        c.finishChunk(backward);
        return true;
      });
      if (held.exhausted() && !pending.isEmpty()) {
        pending.values().forEach(this::cutChunk);
        break;
      }
    }
    consumer.assign(List.of());
  }

  /**
   * Ends a chunk that the budget ran out in. Forward, what was read is the start of the chunk and is kept.
   * Backward, it is not next to what was merged already: it is dropped, and the next chunk is smaller.
   */
  private void cutChunk(Cursor c) {
    if (!backward) {
      c.chunkUntil = Math.min(c.chunkUntil, consumer.position(c.tp));
      c.finishChunk(false);
      return;
    }
    c.chunkRecords.forEach(r -> held.release(ByteBudget.size(r)));
    c.chunk = Math.max(1, c.chunkRecords.size() / 2);
    c.chunkRecords.clear();
  }

  /** One partition's unread range and the records read but not yet merged. */
  private final class Cursor {
    final TopicPartition tp;
    final Deque<ConsumerRecord<byte[], byte[]>> buffer = new ArrayDeque<>();
    final List<ConsumerRecord<byte[], byte[]>> chunkRecords = new ArrayList<>();
    long low;
    long high;
    int chunk;
    long chunkFrom;
    long chunkUntil;

    Cursor(Range range) {
      tp = new TopicPartition(topic, range.partition());
      low = range.from();
      high = range.until();
    }

    boolean unread() {
      return low < high;
    }

    void planChunk(boolean backward) {
      long size = Math.min(chunk, high - low);
      chunkFrom = backward ? high - size : low;
      chunkUntil = backward ? high : low + size;
      chunkRecords.clear();
    }

    void finishChunk(boolean backward) {
      if (backward) {
        for (int i = chunkRecords.size() - 1; i >= 0; i--) {
          buffer.addFirst(chunkRecords.get(i));
        }
        high = chunkFrom;
      } else {
        buffer.addAll(chunkRecords);
        low = chunkUntil;
      }
      chunkRecords.clear();
      chunk = (int) Math.min(Integer.MAX_VALUE / 2, chunk * 2L);
    }

    ConsumerRecord<byte[], byte[]> head(boolean backward) {
      return backward ? buffer.peekLast() : buffer.peekFirst();
    }

    ConsumerRecord<byte[], byte[]> take(boolean backward) {
      return backward ? buffer.pollLast() : buffer.pollFirst();
    }
  }
}
