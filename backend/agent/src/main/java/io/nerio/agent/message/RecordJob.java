package io.nerio.agent.message;

import java.time.Instant;
import java.util.List;

/**
 * A background job that sends records of {@code source} again, as last seen. {@code target} is null for a redrive,
 * which names {@code targetFromHeader}. {@code total}: the records asked for (a list), or, for a query, null until
 * the scan has ended and then its number of matches. Every record of the total is in {@code sent}, {@code failed}
 * (the first 100 in {@code failures}) or {@code skipped} (a redrive's records whose header is missing or names a
 * missing topic: the first 1,000 of each in {@code noHeader} and {@code missingTopic}), once the job has ended.
 */
public record RecordJob(
    String id,
    String state,
    String source,
    String target,
    String targetFromHeader,
    long sent,
    Long total,
    long failed,
    long skipped,
    String error,
    Instant startedAt,
    Instant finishedAt,
    List<RecordFailure> failures,
    List<MissingTopic> missingTopic,
    List<RecordPlace> noHeader) {

  public static final String RUNNING = "RUNNING";
  public static final String COMPLETED = "COMPLETED";
  public static final String CANCELLED = "CANCELLED";
  public static final String FAILED = "FAILED";

  /** Where a record is in its topic. */
  public record RecordPlace(int partition, long offset) {}

  /** A record that was not written, and why. */
  public record RecordFailure(int partition, long offset, String message) {}

  /** A record whose header names a topic the cluster does not have. */
  public record MissingTopic(int partition, long offset, String topic) {}
}
