package io.nerio.agent.topic;

import com.fasterxml.jackson.annotation.JsonProperty;
import java.util.List;

/** One topic with its partitions and its whole effective configuration. */
public record TopicDetail(
    String name,
    boolean internal,
    int partitionCount,
    int replicationFactor,
    long totalMessages,
    List<PartitionDetail> partitions,
    List<TopicConfigEntry> configs) {

  /**
   * Offsets are null when the partition could not answer (no leader); {@code messageCount} is end minus
   * beginning, an upper bound when compaction or transaction markers leave gaps. {@code size} is the bytes on
   * disk of the leader replica, null without a leader or when the leader did not answer in time.
   */
  public record PartitionDetail(
      int partition,
      Integer leader,
      List<Integer> replicas,
      List<Integer> inSyncReplicas,
      Long beginningOffset,
      Long endOffset,
      long messageCount,
      Long size) {}

  /** {@code isDefault} is false exactly for the topic's own overrides; sensitive values are never sent. */
  public record TopicConfigEntry(
      String name,
      String value,
      @JsonProperty("isDefault") boolean isDefault,
      boolean readOnly,
      boolean sensitive) {}
}
