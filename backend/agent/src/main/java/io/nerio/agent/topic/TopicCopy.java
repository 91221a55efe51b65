package io.nerio.agent.topic;

import java.time.Instant;

/**
 * A background copy of one topic's messages into another, as last seen. {@code resumable}: it ended early and may
 * go on from where it stopped. {@code deletesSource}: a rename's copy, which deletes the source once it has
 * completed (never after a failure or a cancel).
 */
public record TopicCopy(
    String id,
    String state,
    String source,
    String target,
    long copied,
    long total,
    double progress,
    String error,
    Instant startedAt,
    Instant finishedAt,
    boolean resumable,
    boolean deletesSource) {

  public static final String RUNNING = "RUNNING";
  public static final String COMPLETED = "COMPLETED";
  public static final String CANCELLED = "CANCELLED";
  public static final String FAILED = "FAILED";
}
