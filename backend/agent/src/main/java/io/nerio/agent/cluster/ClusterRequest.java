package io.nerio.agent.cluster;

import com.fasterxml.jackson.annotation.JsonUnwrapped;
import io.nerio.agent.connection.ConnectionFields;

/**
 * Body of create, update and the pre-save connection test, flat on the wire. Every field may be null; a missing
 * {@code readOnly} is false on create and keeps the saved flag on update.
 */
public record ClusterRequest(
    String name,
    String description,
    String color,
    @JsonUnwrapped ConnectionFields connection,
    Boolean readOnly) {

  public ClusterRequest {
    connection = connection == null ? ConnectionFields.NONE : connection;
  }

  /** A connection without security, as the default cluster is made. */
  static ClusterRequest plaintext(String name, String bootstrapServers) {
    return new ClusterRequest(name, null, null, ConnectionFields.of(bootstrapServers, "PLAINTEXT"), null);
  }

  @Override
  public String toString() {
    return "ClusterRequest[" + name + ", " + connection + ", readOnly=" + readOnly + "]";
  }
}
