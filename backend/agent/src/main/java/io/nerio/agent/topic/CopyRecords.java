package io.nerio.agent.topic;

import java.time.Instant;
import java.util.List;

/**
 * The topic copies of the data folder, as saved: one JSON file, replaced atomically on every start, end and progress
 * note of a copy, so that a copy the agent was killed during can be shown and resumed at the next start.
 */
final class CopyRecords {
  static final String FILE_NAME = "topic-copies.json";

  private CopyRecords() {}

  /**
   * One copy as saved: what it reads, where the target stood when it began, and how far it got. {@code deleteSource}
   * is absent from files written before renames could copy; absent means false.
   */
  record Saved(String id, String clusterId, String source, String target, long sequence, Instant startedAt,
      Instant finishedAt, String state, String error, long copied, long total, int sourcePartitions,
      int targetPartitions, boolean targetHadRecords, List<SavedPartition> partitions, Boolean deleteSource) {}

  /** A source partition's range, and the target partition's end offset when the copy began (null: unknown). */
  record SavedPartition(int partition, long from, long until, Long targetBase) {}
}
