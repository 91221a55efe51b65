package io.nerio.agent.store;

import io.nerio.agent.connection.ConnectionSettings;
import java.time.Instant;

/** A saved connection as the agent keeps it in memory, secrets included. */
public record StoredCluster(
    String id,
    String name,
    String description,
    String color,
    Instant createdAt,
    String createdBy,
    ConnectionSettings connection,
    boolean readOnly) {

  @Override
  public String toString() {
    return "StoredCluster[" + id + ", " + name + ", " + connection + "]";
  }
}
