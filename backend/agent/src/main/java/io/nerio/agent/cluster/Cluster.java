package io.nerio.agent.cluster;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.store.StoredCluster;
import java.time.Instant;

/** A saved connection as the console sees it: no secret, only whether each one is set. */
public record Cluster(
    String id,
    String name,
    String description,
    String color,
    String bootstrapServers,
    String securityProtocol,
    String saslMechanism,
    String oauthTokenEndpoint,
    String oauthScope,
    String sslTruststoreLocation,
    String sslKeystoreLocation,
    Instant createdAt,
    String createdBy,
    boolean hasSaslCredentials,
    boolean hasOauthCredentials,
    boolean hasSslKeystore,
    boolean hasSslTruststorePassword,
    boolean hasSslKeyPassword,
    String schemaRegistryUrl,
    String schemaRegistryAuth,
    String schemaRegistryUsername,
    String schemaRegistryTruststoreLocation,
    boolean hasSchemaRegistryPassword,
    boolean hasSchemaRegistryToken,
    boolean hasSchemaRegistryTruststorePassword,
    boolean readOnly) {

  static Cluster of(StoredCluster cluster) {
    ConnectionSettings c = cluster.connection();
    ConnectionSettings.SchemaRegistry r = c.schemaRegistry();
    return new Cluster(
        cluster.id(),
        cluster.name(),
        cluster.description(),
        cluster.color(),
        c.bootstrapServers(),
        c.securityProtocol().name(),
        c.saslMechanism() == null ? null : c.saslMechanism().name(),
        c.oauth().tokenEndpoint(),
        c.oauth().scope(),
        c.tls().truststoreLocation(),
        c.tls().keystoreLocation(),
        cluster.createdAt(),
        cluster.createdBy(),
        c.sasl().username() != null && c.sasl().password() != null,
        c.oauth().clientId() != null && c.oauth().clientSecret() != null,
        c.tls().keystoreLocation() != null,
        c.tls().truststorePassword() != null,
        c.tls().keyPassword() != null,
        r.url(),
        r.auth().name(),
        r.username(),
        r.truststoreLocation(),
        r.password() != null,
        r.token() != null,
        r.truststorePassword() != null,
        cluster.readOnly());
  }
}
