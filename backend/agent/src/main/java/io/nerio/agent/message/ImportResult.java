package io.nerio.agent.message;

import java.util.List;

/**
 * How an import ended: the records Kafka acknowledged, the lines that failed, and the first of those failures by
 * line number (from 1), each with its sentence.
 */
public record ImportResult(long written, long failed, List<Failure> failures) {
  public record Failure(long line, String message) {}
}
