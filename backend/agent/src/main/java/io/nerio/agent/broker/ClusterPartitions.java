package io.nerio.agent.broker;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.KafkaErrors;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.DescribeClusterOptions;
import org.apache.kafka.clients.admin.DescribeClusterResult;
import org.apache.kafka.clients.admin.DescribeTopicsOptions;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.PartitionInfo;
import org.apache.kafka.common.TopicPartitionInfo;
import org.apache.kafka.common.errors.UnknownTopicOrPartitionException;

/**
 * The registered brokers and every partition of every topic (internal ones included), by topic name in order.
 * Every partition comes from one metadata request for all topics, read through a lent consumer: Admin's
 * {@code describeTopics} pages its answer at 2,000 partitions a round trip and comes after a listing of the
 * names, which made it the larger part of a whole-cluster answer.
 */
record ClusterPartitions(List<Node> nodes, Map<String, List<TopicPartitionInfo>> topics) {

  /** A call that reads the cluster's partitions: an Admin client and a lent consumer, under one deadline. */
  @FunctionalInterface
  interface Call<T> {
    T apply(Admin admin, Consumer<byte[], byte[]> consumer, Deadline deadline) throws Exception;
  }

  /** Runs the call with both clients of the cluster within {@code limit}. */
  static <T> T with(ClusterAccess access, String clusterId, Duration limit, Call<T> call) {
    return access.withConsumer(clusterId, limit, consumer ->
        access.admin(clusterId, limit, admin -> call.apply(admin, consumer, new Deadline(limit))));
  }

  static ClusterPartitions read(Admin admin, Consumer<byte[], byte[]> consumer, Deadline deadline) throws Exception {
    DescribeClusterResult cluster = admin.describeCluster(deadline.limit(new DescribeClusterOptions()));
    Map<String, List<TopicPartitionInfo>> topics = topics(consumer, deadline);
    return new ClusterPartitions(sorted(deadline.await(cluster.nodes())), topics);
  }

  /** The registered brokers alone, for answers that need no partitions or ask them something first. */
  static List<Node> nodes(Admin admin, Deadline deadline) throws Exception {
    return sorted(deadline.await(admin.describeCluster(deadline.limit(new DescribeClusterOptions())).nodes()));
  }

  /** Every partition of every topic the client may see, in one round trip. */
  static Map<String, List<TopicPartitionInfo>> topics(Consumer<byte[], byte[]> consumer, Deadline deadline) {
    Map<String, List<TopicPartitionInfo>> topics = new TreeMap<>();
    consumer.listTopics(deadline.remaining()).forEach((name, infos) -> {
      List<TopicPartitionInfo> partitions = new ArrayList<>(infos.size());
      for (PartitionInfo info : infos) {
        partitions.add(new TopicPartitionInfo(info.partition(), info.leader(), list(info.replicas()),
            list(info.inSyncReplicas())));
      }
      partitions.sort(Comparator.comparingInt(TopicPartitionInfo::partition));
      topics.put(name, partitions);
    });
    return topics;
  }

  private static List<Node> list(Node[] nodes) {
    return nodes == null ? List.of() : List.of(nodes);
  }

  private static List<Node> sorted(Collection<Node> nodes) {
    return nodes.stream().sorted(Comparator.comparingInt(Node::id)).toList();
  }

  /** The topics by name in order; one deleted since it was listed is left out. */
  static Map<String, TopicDescription> describe(Admin admin, Deadline deadline, Collection<String> names) throws Exception {
    Map<String, TopicDescription> topics = new TreeMap<>();
    if (names.isEmpty()) {
      return topics;
    }
    Map<String, KafkaFuture<TopicDescription>> described =
        admin.describeTopics(names, deadline.limit(new DescribeTopicsOptions())).topicNameValues();
    for (Map.Entry<String, KafkaFuture<TopicDescription>> e : described.entrySet()) {
      try {
        topics.put(e.getKey(), deadline.await(e.getValue()));
      } catch (Exception failure) {
        if (!(KafkaErrors.unwrap(failure) instanceof UnknownTopicOrPartitionException)) {
          throw failure;
        }
      }
    }
    return topics;
  }

  static int leaderId(TopicPartitionInfo p) {
    return p.leader() == null || p.leader().isEmpty() ? -1 : p.leader().id();
  }

  static List<Integer> ids(List<Node> nodes) {
    return nodes.stream().map(Node::id).toList();
  }

  static boolean underReplicated(TopicPartitionInfo p) {
    return p.isr().size() < p.replicas().size();
  }
}
