package io.nerio.agent.topic;

import java.util.List;

/**
 * One row of the topic list, and the answer of create, clone, rename and add-partitions. {@code size} is the
 * bytes on disk of the partitions' leader replicas, null when a leader is missing or did not answer in time
 * (those brokers are in {@code unansweredBrokers}); {@code underReplicated} and {@code offline} count partitions
 * with a replica out of sync and without a leader.
 */
public record TopicSummary(String name, boolean internal, int partitionCount, int replicationFactor, Long size,
    int underReplicated, int offline, List<Integer> unansweredBrokers) {

  /** A topic just made or changed by this agent: its sizes and replicas were not asked for. */
  static TopicSummary made(String name, boolean internal, int partitionCount, int replicationFactor) {
    return new TopicSummary(name, internal, partitionCount, replicationFactor, null, 0, 0, List.of());
  }
}
