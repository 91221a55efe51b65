package io.nerio.agent.cluster;

import com.fasterxml.jackson.annotation.JsonUnwrapped;
import io.nerio.agent.connection.ConnectionFields;
import io.nerio.agent.connection.RegistryFields;

/**
 * Body of create, update and the pre-save connection test, flat on the wire. Every field may be null; a missing
 * {@code readOnly} is false on create and keeps the saved flag on update.
 */
public record ClusterRequest(
    String name,
    String description,
    String color,
    @JsonUnwrapped ConnectionFields connection,
    @JsonUnwrapped RegistryFields registry,
    Boolean readOnly) {

  public ClusterRequest {
    connection = connection == null ? ConnectionFields.NONE : connection;
    registry = registry == null ? RegistryFields.NONE : registry;
  }

  /** A connection without security, as the default cluster is made. */
  static ClusterRequest plaintext(String name, String bootstrapServers) {
    return new ClusterRequest(name, null, null, ConnectionFields.of(bootstrapServers, "PLAINTEXT"),
        RegistryFields.NONE, null);
  }

  @Override
  public String toString() {
    return "ClusterRequest[" + name + ", " + connection + ", readOnly=" + readOnly + "]";
  }
}
