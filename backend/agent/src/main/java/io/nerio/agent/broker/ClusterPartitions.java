package io.nerio.agent.broker;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.kafka.KafkaErrors;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.DescribeClusterOptions;
import org.apache.kafka.clients.admin.DescribeClusterResult;
import org.apache.kafka.clients.admin.DescribeTopicsOptions;
import org.apache.kafka.clients.admin.ListTopicsOptions;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.TopicPartitionInfo;
import org.apache.kafka.common.errors.UnknownTopicOrPartitionException;

/**
 * The registered brokers and every partition of every topic (internal ones included), from one listing and one
 * batched description under the caller's deadline.
 */
record ClusterPartitions(List<Node> nodes, Map<String, TopicDescription> topics) {

  static ClusterPartitions read(Admin admin, Deadline deadline) throws Exception {
    DescribeClusterResult cluster = admin.describeCluster(deadline.limit(new DescribeClusterOptions()));
    KafkaFuture<Set<String>> names = admin.listTopics(deadline.limit(new ListTopicsOptions().listInternal(true))).names();
    List<Node> nodes = new ArrayList<>(deadline.await(cluster.nodes()));
    nodes.sort(Comparator.comparingInt(Node::id));
    return new ClusterPartitions(nodes, describe(admin, deadline, deadline.await(names)));
  }

  /** The registered brokers alone, for answers that need no partitions. */
  static List<Node> nodes(Admin admin, Deadline deadline) throws Exception {
    Collection<Node> nodes = deadline.await(admin.describeCluster(deadline.limit(new DescribeClusterOptions())).nodes());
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
