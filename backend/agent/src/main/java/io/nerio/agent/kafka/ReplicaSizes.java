package io.nerio.agent.kafka;

import io.nerio.agent.core.Deadline;
import java.util.Collection;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.DescribeLogDirsOptions;
import org.apache.kafka.clients.admin.LogDirDescription;
import org.apache.kafka.clients.admin.ReplicaInfo;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.TopicPartitionInfo;
import org.apache.kafka.common.TopicPartitionReplica;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * Bytes on disk of replicas, from one {@code describeLogDirs} sent to only the brokers asked about. Kafka's Admin
 * offers no topic filter for sizes ({@code describeReplicaLogDirs} filters, but answers only offset lags), so
 * each broker tells all its replicas and the caller picks its own. A broker that does not answer in time leaves
 * its replicas unknown; it never fails the caller.
 */
public final class ReplicaSizes {
  private static final Logger log = LoggerFactory.getLogger(ReplicaSizes.class);
  /** A broker slower than this to tell its log folders leaves its sizes unknown rather than holding up the answer. */
  public static final int WAIT_MS = 5_000;

  private final Map<TopicPartitionReplica, Long> sizes;
  private final Set<Integer> unanswered;

  private ReplicaSizes(Map<TopicPartitionReplica, Long> sizes, Set<Integer> unanswered) {
    this.sizes = sizes;
    this.unanswered = unanswered;
  }

  /** Sizes asked for and not yet waited for. */
  public static final class Pending {
    private final Map<Integer, KafkaFuture<Map<String, LogDirDescription>>> asked;
    private final Deadline deadline;

    private Pending(Map<Integer, KafkaFuture<Map<String, LogDirDescription>>> asked, Deadline deadline) {
      this.asked = asked;
      this.deadline = deadline;
    }

    /**
     * Each replica's size: the current replica's, or while a move between a broker's own folders runs and the
     * broker has only the future one, that one's.
     */
    public ReplicaSizes get() {
      Map<TopicPartitionReplica, Long> sizes = new HashMap<>();
      Set<Integer> unanswered = new TreeSet<>();
      asked.forEach((broker, answer) -> {
        Map<String, LogDirDescription> dirs;
        try {
          dirs = deadline.await(answer);
        } catch (Exception e) {
          log.info("broker {} did not describe its log folders: {}", broker, KafkaErrors.unwrap(e).toString());
          unanswered.add(broker);
          return;
        }
        Map<TopicPartitionReplica, Long> moving = new HashMap<>();
        for (LogDirDescription dir : dirs.values()) {
          dir.replicaInfos().forEach((tp, info) -> {
            TopicPartitionReplica replica = new TopicPartitionReplica(tp.topic(), tp.partition(), broker);
            (info.isFuture() ? moving : sizes).merge(replica, info.size(), Long::sum);
          });
        }
        moving.forEach(sizes::putIfAbsent);
      });
      return new ReplicaSizes(sizes, unanswered);
    }
  }

  /** Asks the brokers for their log folders, within the deadline and at most {@link #WAIT_MS}. */
  public static Pending ask(Admin admin, Deadline deadline, Collection<Integer> brokers) {
    if (brokers.isEmpty()) {
      return new Pending(Map.of(), deadline);
    }
    Map<Integer, KafkaFuture<Map<String, LogDirDescription>>> asked = admin.describeLogDirs(new TreeSet<>(brokers),
        new DescribeLogDirsOptions().timeoutMs(Math.min(WAIT_MS, deadline.remainingMs()))).descriptions();
    return new Pending(asked, deadline);
  }

  /** The brokers that lead a partition of these topics: whose replicas give the topics' sizes. */
  public static Set<Integer> leaders(Collection<TopicDescription> topics) {
    Set<Integer> leaders = new TreeSet<>();
    for (TopicDescription topic : topics) {
      for (TopicPartitionInfo p : topic.partitions()) {
        if (hasLeader(p)) {
          leaders.add(p.leader().id());
        }
      }
    }
    return leaders;
  }

  /** The replica's size; null when its broker did not answer or does not hold it. */
  public Long of(TopicPartition tp, int broker) {
    return sizes.get(new TopicPartitionReplica(tp.topic(), tp.partition(), broker));
  }

  /** The size of a partition's leader replica; null without a leader or an answer from it. */
  public Long leaderSize(String topic, TopicPartitionInfo p) {
    return hasLeader(p) ? of(new TopicPartition(topic, p.partition()), p.leader().id()) : null;
  }

  /** The sum over the topic's leader replicas; null when one of them is not known. */
  public Long topicSize(TopicDescription topic) {
    long total = 0;
    for (TopicPartitionInfo p : topic.partitions()) {
      Long size = leaderSize(topic.name(), p);
      if (size == null) {
        return null;
      }
      total += size;
    }
    return total;
  }

  /** Whether the broker was asked and did not answer in time. */
  public boolean unanswered(int broker) {
    return unanswered.contains(broker);
  }

  /** The brokers among the topic's leaders that did not answer. */
  public List<Integer> unansweredLeaders(TopicDescription topic) {
    return topic.partitions().stream().filter(ReplicaSizes::hasLeader).map(p -> p.leader().id())
        .filter(unanswered::contains).distinct().sorted().toList();
  }

  private static boolean hasLeader(TopicPartitionInfo p) {
    Node leader = p.leader();
    return leader != null && !leader.isEmpty();
  }
}
