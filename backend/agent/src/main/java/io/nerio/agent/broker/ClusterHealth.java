package io.nerio.agent.broker;

import java.util.List;

/** The partitions at risk, by kind; one partition may appear in several lists. */
public record ClusterHealth(List<PartitionState> underReplicated, List<PartitionState> underMinIsr,
    List<PartitionState> offline, List<PartitionState> notPreferredLeader, Counts counts) {

  /** {@code leader} is -1 when the partition has none. */
  public record PartitionState(String topic, int partition, int leader, List<Integer> replicas, List<Integer> isr) {}

  public record Counts(int underReplicated, int underMinIsr, int offline, int notPreferredLeader) {}
}
