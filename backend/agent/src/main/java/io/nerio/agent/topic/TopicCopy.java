package io.nerio.agent.topic;

import java.time.Instant;

/**
 * A background copy of one topic's messages into another, as last seen. {@code resumable}: it ended early and may
 * go on from where it stopped.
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
    boolean resumable) {

  public static final String RUNNING = "RUNNING";
  public static final String COMPLETED = "COMPLETED";
  public static final String CANCELLED = "CANCELLED";
  public static final String FAILED = "FAILED";
}
