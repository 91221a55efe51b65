package io.nerio.agent;

import java.time.Instant;
import java.util.List;

/** Answer of GET /api/v1/agent/info; the console reads only {@code notices}. */
public record AgentInfo(
    String name,
    String version,
    String kafkaClientVersion,
    String javaVersion,
    long pid,
    Instant startedAt,
    List<Notice> notices) {

  /** A message the console shows once per run. */
  public record Notice(String title, String message) {}
}
