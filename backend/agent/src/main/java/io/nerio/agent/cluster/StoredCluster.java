package io.nerio.agent.cluster;

import io.nerio.agent.kafka.ConnectionSettings;
import java.time.Instant;

/** A saved connection as the agent keeps it in memory, secrets included. */
public record StoredCluster(
    String id,
    String name,
    String description,
    String color,
    Instant createdAt,
    String createdBy,
    ConnectionSettings connection) {

  public Cluster toWire() {
    ConnectionSettings c = connection;
    return new Cluster(
        id,
        name,
        description,
        color,
        c.bootstrapServers(),
        c.securityProtocol().name(),
        c.saslMechanism() == null ? null : c.saslMechanism().name(),
        c.oauthTokenEndpoint(),
        c.oauthScope(),
        c.sslTruststoreLocation(),
        c.sslKeystoreLocation(),
        createdAt,
        createdBy,
        c.saslUsername() != null && c.saslPassword() != null,
        c.oauthClientId() != null && c.oauthClientSecret() != null,
        c.sslKeystoreLocation() != null,
        c.sslTruststorePassword() != null,
        c.sslKeyPassword() != null);
  }

  @Override
  public String toString() {
    return "StoredCluster[" + id + ", " + name + ", " + connection + "]";
  }
}
