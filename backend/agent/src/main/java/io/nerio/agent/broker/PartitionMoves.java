package io.nerio.agent.broker;

import java.util.List;

/** Bodies of leader elections and reassignments. Every request field may be null; the service says what is missing. */
public final class PartitionMoves {
  private PartitionMoves() {}

  public record PartitionRef(String topic, Integer partition) {}

  public record ElectRequest(String type, List<PartitionRef> partitions, String confirm) {}

  /** {@code reason} is null when a leader was elected. */
  public record ElectResult(String topic, int partition, boolean elected, String reason) {}

  public record ElectResults(List<ElectResult> results) {}

  /** A partition's wanted replica set, the preferred leader first. */
  public record Target(String topic, Integer partition, List<Integer> replicas) {}

  public record StartRequest(List<Target> partitions, Long throttle) {}

  public record CancelRequest(List<PartitionRef> partitions) {}

  public record PlanRequest(Integer moveOffBroker) {}

  public record Plan(List<Target> partitions) {}

  /**
   * {@code copiedBytes} is what the adding replicas hold so far, {@code totalBytes} the leader's size times their
   * number; both null when the leader or an adding replica's broker did not tell its log folders.
   */
  public record InProgress(String topic, int partition, List<Integer> replicas, List<Integer> adding,
      List<Integer> removing, Long copiedBytes, Long totalBytes) {}

  public record Reassignments(List<InProgress> reassignments) {}

  /** {@code reason} is null when the move was cancelled. */
  public record CancelResult(String topic, int partition, boolean cancelled, String reason) {}

  public record CancelResults(List<CancelResult> results) {}
}
