package io.nerio.agent.group;

import io.nerio.agent.core.Problem;
import io.nerio.agent.group.ResetOffsetsResult.OffsetChange;
import io.nerio.agent.kafka.TopicNames;
import java.util.List;
import java.util.Locale;
import org.apache.kafka.common.TopicPartition;

/** The rules of an offset reset: which requests make sense, and the new offset of one partition. */
final class OffsetReset {
  private OffsetReset() {}

  enum Strategy { EARLIEST, LATEST, TIMESTAMP, OFFSET, SHIFT_BY }

  private static final String STRATEGIES = "EARLIEST, LATEST, TIMESTAMP, OFFSET or SHIFT_BY";

  /** A checked request: {@code topic} null means every topic the group consumes; {@code value} is the strategy's number. */
  record Plan(Strategy strategy, String topic, Integer partition, long value, boolean dryRun) {}

  /** What the log of one partition holds; {@code atTime} is the first offset at or after the time, null when none is. */
  record LogRange(long start, long end, Long atTime) {}

  static Plan plan(ResetOffsetsRequest request) {
    if (request.strategy() == null || request.strategy().isBlank()) {
      throw Problem.badRequest("Choose a reset strategy: " + STRATEGIES + ".");
    }
    Strategy strategy;
    try {
      strategy = Strategy.valueOf(request.strategy().trim().toUpperCase(Locale.ROOT));
    } catch (IllegalArgumentException e) {
      throw Problem.badRequest("“" + request.strategy() + "” is not a reset strategy; use " + STRATEGIES + ".");
    }
    List<String> topics = request.topics() == null ? List.of() : request.topics();
    if (topics.size() > 1) {
      throw Problem.badRequest("A reset takes one topic, or none for every topic the group consumes, not "
          + topics.size() + ". Reset the topics one at a time.");
    }
    String topic = topics.isEmpty() ? null : topics.get(0);
    if (topic != null && topic.isBlank()) {
      throw Problem.badRequest("The topic name of the reset is empty. Name a topic, or send no topic to reset every topic the group consumes.");
    }
    if (topic != null) {
      TopicNames.check(topic);
    }
    Integer partition = request.partition();
    if (partition != null && topic == null) {
      throw Problem.badRequest("Partition " + partition + " needs a topic: name the topic it belongs to.");
    }
    if (partition != null && partition < 0) {
      throw Problem.badRequest("The partition number must be 0 or more, not " + partition + ".");
    }
    if (request.dryRun() == null) {
      throw Problem.badRequest("Say whether the reset is a preview: dryRun must be true or false.");
    }
    long value = switch (strategy) {
      case EARLIEST, LATEST -> 0;
      case OFFSET -> {
        if (request.offset() == null || request.offset() < 0) {
          throw Problem.badRequest("The OFFSET strategy needs an offset of 0 or more.");
        }
        yield request.offset();
      }
      case TIMESTAMP -> {
        if (request.timestamp() == null || request.timestamp() < 0) {
          throw Problem.badRequest("The TIMESTAMP strategy needs a time: milliseconds since 1970-01-01 UTC, 0 or more.");
        }
        yield request.timestamp();
      }
      case SHIFT_BY -> {
        if (request.shiftBy() == null || request.shiftBy() == 0) {
          throw Problem.badRequest("The SHIFT_BY strategy needs a non-zero amount to shift by; a negative one rewinds.");
        }
        yield request.shiftBy();
      }
    };
    return new Plan(strategy, topic, partition, value, request.dryRun());
  }

  /**
   * The change for one partition, or null when the strategy does not apply to it (a shift without a committed
   * offset to start from). Every new offset lies in the log's range, so a reset never commits an offset that
   * is negative, already deleted, or not written yet.
   */
  static OffsetChange change(Plan plan, TopicPartition tp, Long committed, LogRange log) {
    if (plan.strategy() == Strategy.SHIFT_BY && committed == null) {
      return null;
    }
    long target = switch (plan.strategy()) {
      case EARLIEST -> log.start();
      case LATEST -> log.end();
      case TIMESTAMP -> log.atTime() == null ? log.end() : log.atTime();
      case OFFSET -> plan.value();
      case SHIFT_BY -> saturatedAdd(committed, plan.value());
    };
    long clamped = Math.max(log.start(), Math.min(log.end(), target));
    return new OffsetChange(tp.topic(), tp.partition(), committed, clamped);
  }

  /** An absurd shift lands on the log's edge instead of wrapping round. */
  private static long saturatedAdd(long a, long b) {
    try {
      return Math.addExact(a, b);
    } catch (ArithmeticException e) {
      return b < 0 ? Long.MIN_VALUE : Long.MAX_VALUE;
    }
  }
}
