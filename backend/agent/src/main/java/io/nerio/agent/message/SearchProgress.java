package io.nerio.agent.message;

import java.util.List;

/**
 * A search's progress event: records read, matches, records the filter could not evaluate, the rate, each
 * partition's range and place in it, and the partition a key search chose (null when it chose none).
 */
public record SearchProgress(long scanned, long matched, long skipped, long recordsPerSecond,
    List<PartitionProgress> partitions, Integer keyPartition) {

  /** Forward, {@code position} is the next offset to read; backward, everything from it up has been read. */
  public record PartitionProgress(int partition, long position, long start, long end) {}
}
