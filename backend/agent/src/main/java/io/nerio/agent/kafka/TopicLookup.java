package io.nerio.agent.kafka;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Problem;
import java.util.Collection;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Supplier;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.DescribeTopicsOptions;
import org.apache.kafka.clients.admin.ListOffsetsOptions;
import org.apache.kafka.clients.admin.ListOffsetsResult;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.errors.RetriableException;
import org.apache.kafka.common.errors.UnknownTopicIdException;
import org.apache.kafka.common.errors.UnknownTopicOrPartitionException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * What the features ask of one topic's shape, each under the answer's {@link Deadline}: its description, whether
 * it has a partition, and the offsets of its partitions. Requests are sent first and waited for after, so that an
 * answer that needs several sends them all at once.
 */
public final class TopicLookup {
  private static final Logger log = LoggerFactory.getLogger(TopicLookup.class);

  private TopicLookup() {}

  /** The first and the next offset of a partition; null where the partition cannot tell (no leader just now). */
  public record OffsetRange(Long begin, Long end) {
    public boolean known() {
      return begin != null && end != null;
    }
  }

  /** Offsets asked for and not yet waited for. */
  public static final class Pending {
    private final ListOffsetsResult result;
    private final Collection<TopicPartition> partitions;
    private final Deadline deadline;

    private Pending(ListOffsetsResult result, Collection<TopicPartition> partitions, Deadline deadline) {
      this.result = result;
      this.partitions = partitions;
      this.deadline = deadline;
    }

    /**
     * The offset of each partition. Left out: a partition that cannot tell just now (no leader, its topic gone
     * since), and one without such an offset (no record at or after a time).
     */
    public Map<TopicPartition, Long> get() throws Exception {
      Map<TopicPartition, Long> offsets = new HashMap<>();
      for (TopicPartition tp : partitions) {
        try {
          long offset = deadline.await(result.partitionResult(tp)).offset();
          if (offset >= 0) {
            offsets.put(tp, offset);
          }
        } catch (RetriableException e) {
          log.info("no offset for {}: {}", tp, e.getMessage());
        }
      }
      return offsets;
    }
  }

  /** The topic's description; an unknown topic is the caller's {@code notFound} problem, in the caller's words. */
  public static TopicDescription describe(Admin admin, String topic, Deadline deadline, Supplier<Problem> notFound)
      throws Exception {
    try {
      return deadline.await(admin.describeTopics(List.of(topic), deadline.limit(new DescribeTopicsOptions()))
          .topicNameValues().get(topic));
    } catch (UnknownTopicOrPartitionException | UnknownTopicIdException e) {
      Problem problem = notFound.get();
      problem.initCause(e);
      throw problem;
    }
  }

  /** Every partition of the described topic, by number. */
  public static List<TopicPartition> partitions(TopicDescription description) {
    return description.partitions().stream().map(p -> new TopicPartition(description.name(), p.partition())).toList();
  }

  /** A 400 naming the partitions there are, when the topic has no partition {@code partition}. */
  public static void requirePartition(String topic, int partition, int count) {
    if (partition >= count) {
      throw Problem.badRequest("Topic “" + topic + "” has no partition " + partition + "; its partitions are "
          + (count == 1 ? "0 only." : "0 to " + (count - 1) + "."));
    }
  }

  /** One batched request for the offset at {@code position} of every partition, sent now. */
  public static Pending offsets(Admin admin, Collection<TopicPartition> partitions, OffsetSpec position,
      Deadline deadline) {
    Map<TopicPartition, OffsetSpec> request = new LinkedHashMap<>();
    partitions.forEach(tp -> request.put(tp, position));
    return new Pending(admin.listOffsets(request, deadline.limit(new ListOffsetsOptions())), List.copyOf(partitions),
        deadline);
  }

  /** The first and next offset of every partition, from one batched request for each, sent together. */
  public static Map<TopicPartition, OffsetRange> ranges(Admin admin, Collection<TopicPartition> partitions,
      Deadline deadline) throws Exception {
    Pending begins = offsets(admin, partitions, OffsetSpec.earliest(), deadline);
    Pending ends = offsets(admin, partitions, OffsetSpec.latest(), deadline);
    Map<TopicPartition, Long> begin = begins.get();
    Map<TopicPartition, Long> end = ends.get();
    Map<TopicPartition, OffsetRange> ranges = new LinkedHashMap<>();
    for (TopicPartition tp : partitions) {
      ranges.put(tp, new OffsetRange(begin.get(tp), end.get(tp)));
    }
    return ranges;
  }
}
