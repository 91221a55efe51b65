package io.nerio.agent.cluster;

/** Outcome of a connection test; a connection that cannot be made is a result, not an error status. */
public record ConnectionTestResult(
    boolean success, String message, String kafkaClusterId, int brokerCount, long durationMs) {}
