package io.nerio.agent.message;

import io.nerio.agent.core.EventChannel;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.TailConsumer;
import java.io.IOException;
import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Supplier;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.consumer.ConsumerRecords;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.errors.WakeupException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * One live tail: follows a topic (or one partition of it) from the current end and sends every new record through
 * its {@link RecordFlow} (as a "message" event) with the next offset of every partition as the record's
 * position. Sending blocks while the client reads slowly, and the consumer is not polled meanwhile, so no more
 * than one poll's records wait in the agent.
 */
final class LiveTail {
  private static final Logger log = LoggerFactory.getLogger(LiveTail.class);
  private static final Duration POLL = Duration.ofMillis(500);
  /** Also how soon a client that left unnoticed is found out: the comment fails to send. */
  static final Duration KEEP_ALIVE = Duration.ofSeconds(2);
  private static final Duration PARTITION_CHECK = Duration.ofSeconds(5);
  /** The wait for the cluster's metadata once the consumer's own lacks the topic. */
  private static final Duration GONE_CHECK = Duration.ofSeconds(2);
  /** An event that only moves the client's last event id; clients listening for "message" ignore it. */
  private static final String POSITION = "position";

  private final String topic;
  private final Integer onlyPartition;
  private final TailConsumer tail;
  private final EventChannel stream;
  private final RecordFlow flow;
  /** The topic's partitions now; throws the 404 when the topic is gone. */
  private final Supplier<List<Integer>> partitions;
  private long events;

  LiveTail(String topic, Integer onlyPartition, TailConsumer tail, EventChannel stream, RecordFlow flow,
      Supplier<List<Integer>> partitions) {
    this.topic = topic;
    this.onlyPartition = onlyPartition;
    this.tail = tail;
    this.stream = stream;
    this.flow = flow;
    this.partitions = partitions;
  }

  /** Runs until the client leaves, the topic goes or the tail is closed from outside; says why it ended. */
  String run(List<Integer> current) throws IOException {
    Consumer<byte[], byte[]> consumer = tail.consumer();
    TailPosition position = new TailPosition(start(consumer, current, TailPosition.parse(stream.lastEventId())));
    // An id before the first record, so that a client dropped before any record still resumes from here.
    stream.send(position.id(), POSITION, "");
    String ended = "the client left";
    long lastWrite = System.nanoTime();
    long lastCheck = System.nanoTime();
    try {
      while (!tail.isClosed() && stream.isOpen()) {
        ConsumerRecords<byte[], byte[]> records = consumer.poll(POLL);
        if (records.isEmpty() && topicMayBeGone(consumer)) {
          // The consumer's own view is the first sign; the cluster's answer settles it (a 404 ends the tail).
          partitions.get();
        }
        if (!records.isEmpty()) {
          // One write per poll.
          for (ConsumerRecord<byte[], byte[]> record : records) {
            position.advance(record.partition(), record.offset());
            if (flow.accept(record, position.id())) {
              events++;
            }
          }
          flow.flush();
          lastWrite = System.nanoTime();
        }
        long now = System.nanoTime();
        if (now - lastWrite >= KEEP_ALIVE.toNanos()) {
          stream.comment("keep-alive");
          lastWrite = now;
        }
        if (now - lastCheck >= PARTITION_CHECK.toNanos()) {
          lastCheck = now;
          // A tail of one partition takes no new ones, but it too ends when its topic is deleted.
          Map<Integer, Long> added = newPartitions(consumer);
          if (onlyPartition == null && !added.isEmpty()) {
            added.forEach(position::add);
            stream.send(position.id(), POSITION, "");
          }
        }
      }
      if (tail.isClosed()) {
        ended = "the cluster connection closed";
      }
    } catch (WakeupException e) {
      ended = "the cluster connection closed";
    } catch (Problem e) {
      ended = e.getMessage();
      if (e.status() == 404) {
        // Said once on the stream, then closed: a client that reconnects gets the 404 itself.
        sendError(e);
      }
    } catch (IOException e) {
      ended = "the client left";
    }
    return events + " events; " + ended;
  }

  /**
   * Whether the consumer no longer knows the topic. Its fetches of a deleted topic fail and refresh its metadata,
   * which then lacks the topic; while the topic is there this is a look in that cache, without a request.
   */
  private boolean topicMayBeGone(Consumer<byte[], byte[]> consumer) {
    try {
      return consumer.partitionsFor(topic, GONE_CHECK).isEmpty();
    } catch (WakeupException e) {
      throw e;
    } catch (RuntimeException e) {
      log.debug("live tail of topic {} could not look up its partitions: {}", topic, e.getMessage());
      return false;
    }
  }

  private void sendError(Problem e) {
    try {
      stream.error(e);
    } catch (IOException ignored) {
      // the client has gone as well
    }
  }

  /**
   * Where each partition starts: where a resumed client left off, else at the current end. A partition the id
   * does not name starts at the end, as in a new tail; partitions it names that the topic lacks are ignored.
   */
  private Map<Integer, Long> start(Consumer<byte[], byte[]> consumer, List<Integer> current, Map<Integer, Long> resume) {
    List<TopicPartition> tps = new ArrayList<>();
    current.forEach(p -> tps.add(new TopicPartition(topic, p)));
    consumer.assign(tps);
    Map<TopicPartition, Long> end = consumer.endOffsets(tps);
    Map<TopicPartition, Long> begin = resume == null ? Map.of() : consumer.beginningOffsets(tps);
    Map<Integer, Long> start = new HashMap<>();
    for (TopicPartition tp : tps) {
      long offset;
      if (resume == null) {
        offset = end.get(tp);
      } else if (resume.containsKey(tp.partition())) {
        offset = Math.max(begin.get(tp), Math.min(end.get(tp), resume.get(tp.partition())));
      } else {
        offset = end.get(tp);
      }
      consumer.seek(tp, offset);
      start.put(tp.partition(), offset);
    }
    return start;
  }

  /** Partitions added to the topic since the last look, assigned and read from their start. */
  private Map<Integer, Long> newPartitions(Consumer<byte[], byte[]> consumer) {
    List<Integer> now;
    try {
      now = partitions.get();
    } catch (Problem e) {
      if (e.status() == 404) {
        throw e;
      }
      log.debug("live tail of topic {} could not look for new partitions: {}", topic, e.getMessage());
      return Map.of();
    } catch (RuntimeException e) {
      log.debug("live tail of topic {} could not look for new partitions: {}", topic, e.getMessage());
      return Map.of();
    }
    if (onlyPartition != null) {
      return Map.of();
    }
    List<TopicPartition> assigned = new ArrayList<>(consumer.assignment());
    List<Integer> added = new ArrayList<>();
    for (int p : now) {
      TopicPartition tp = new TopicPartition(topic, p);
      if (!assigned.contains(tp)) {
        assigned.add(tp);
        added.add(p);
      }
    }
    if (added.isEmpty()) {
      return Map.of();
    }
    consumer.assign(assigned);
    Map<Integer, Long> start = new HashMap<>();
    consumer.beginningOffsets(added.stream().map(p -> new TopicPartition(topic, p)).toList()).forEach((tp, offset) -> {
      consumer.seek(tp, offset);
      start.put(tp.partition(), offset);
    });
    log.info("live tail of topic {} follows new partitions {}", topic, added);
    return start;
  }
}
