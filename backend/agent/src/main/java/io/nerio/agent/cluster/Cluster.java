package io.nerio.agent.cluster;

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
    boolean hasSslKeyPassword) {}
