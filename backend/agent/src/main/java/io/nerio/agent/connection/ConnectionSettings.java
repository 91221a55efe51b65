package io.nerio.agent.connection;

import java.util.Arrays;
import java.util.List;
import java.util.Objects;

/**
 * How to reach one cluster: everything that goes into the client's configuration, grouped as the settings are
 * (SASL login, OAuth login, TLS), and the cluster's schema registry. Groups that do not apply are empty, never null.
 * This is the one place the connection's fields are listed; the wire's flat fields and the store file map to it. Secrets are held in the clear
 * here, in memory only; {@link #toString()} leaves them out so that they cannot reach a log by accident, and
 * {@link SecretField} lists them.
 */
public record ConnectionSettings(
    String bootstrapServers,
    SecurityProtocol securityProtocol,
    SaslMechanism saslMechanism,
    SaslLogin sasl,
    OAuthLogin oauth,
    Tls tls,
    SchemaRegistry schemaRegistry) {

  public ConnectionSettings {
    sasl = sasl == null ? SaslLogin.NONE : sasl;
    oauth = oauth == null ? OAuthLogin.NONE : oauth;
    tls = tls == null ? Tls.NONE : tls;
    schemaRegistry = schemaRegistry == null ? SchemaRegistry.NONE : schemaRegistry;
  }

  /** Without a schema registry. */
  public ConnectionSettings(String bootstrapServers, SecurityProtocol securityProtocol, SaslMechanism saslMechanism,
      SaslLogin sasl, OAuthLogin oauth, Tls tls) {
    this(bootstrapServers, securityProtocol, saslMechanism, sasl, oauth, tls, null);
  }

  /** No security: the local broker's listener. */
  public static ConnectionSettings plaintext(String bootstrapServers) {
    return new ConnectionSettings(bootstrapServers, SecurityProtocol.PLAINTEXT, null, null, null, null);
  }

  /** The same connection with other login, TLS or registry groups. */
  public ConnectionSettings with(SaslLogin sasl, OAuthLogin oauth, Tls tls, SchemaRegistry schemaRegistry) {
    return new ConnectionSettings(bootstrapServers, securityProtocol, saslMechanism, sasl, oauth, tls, schemaRegistry);
  }

  /**
   * The cluster's schema registry, where one is set: its URL, how the agent logs in to it (a user name and
   * password, or a bearer token), and the trust store for its TLS certificate (none: the connection's). No URL
   * means none. The schema registry client checks these before its first call.
   */
  public record SchemaRegistry(String url, RegistryAuth auth, String username, String password, String token,
      String truststoreLocation, String truststorePassword) {
    public static final SchemaRegistry NONE = new SchemaRegistry(null, RegistryAuth.NONE, null, null, null, null, null);

    public SchemaRegistry {
      auth = auth == null ? RegistryAuth.NONE : auth;
    }

    /** A registry reached without a login. */
    public static SchemaRegistry open(String url) {
      return new SchemaRegistry(url, RegistryAuth.NONE, null, null, null, null, null);
    }

    @Override
    public String toString() {
      return "SchemaRegistry[" + url + ", " + auth + "]";
    }
  }

  public enum RegistryAuth { NONE, BASIC, BEARER }

  /** User name and password, for PLAIN and SCRAM. */
  public record SaslLogin(String username, String password) {
    public static final SaslLogin NONE = new SaslLogin(null, null);

    @Override
    public String toString() {
      return "SaslLogin[" + username + "]";
    }
  }

  /** OAuth client credentials, for OAUTHBEARER. */
  public record OAuthLogin(String tokenEndpoint, String clientId, String clientSecret, String scope) {
    public static final OAuthLogin NONE = new OAuthLogin(null, null, null, null);

    @Override
    public String toString() {
      return "OAuthLogin[" + tokenEndpoint + ", " + clientId + "]";
    }
  }

  /** Trust and key stores with their passwords, for SSL and SASL_SSL. */
  public record Tls(String truststoreLocation, String truststorePassword, String keystoreLocation,
      String keystorePassword, String keyPassword) {
    public static final Tls NONE = new Tls(null, null, null, null, null);

    @Override
    public String toString() {
      return "Tls[" + truststoreLocation + ", " + keystoreLocation + "]";
    }
  }

  public enum SecurityProtocol {
    PLAINTEXT, SSL, SASL_PLAINTEXT, SASL_SSL;

    public boolean usesSasl() {
      return this == SASL_PLAINTEXT || this == SASL_SSL;
    }

    public boolean usesSsl() {
      return this == SSL || this == SASL_SSL;
    }
  }

  /** The wire names use underscores; Kafka's mechanism names use hyphens. */
  public enum SaslMechanism {
    PLAIN("PLAIN"), SCRAM_SHA_256("SCRAM-SHA-256"), SCRAM_SHA_512("SCRAM-SHA-512"), OAUTHBEARER("OAUTHBEARER");

    private final String kafkaName;

    SaslMechanism(String kafkaName) {
      this.kafkaName = kafkaName;
    }

    public String kafkaName() {
      return kafkaName;
    }

    public boolean usesPassword() {
      return this != OAUTHBEARER;
    }
  }

  /** The secret values that are set. */
  public List<String> secrets() {
    return Arrays.stream(SecretField.values()).map(field -> field.get(this)).filter(Objects::nonNull).toList();
  }

  @Override
  public String toString() {
    return "ConnectionSettings[" + bootstrapServers + ", " + securityProtocol
        + (saslMechanism == null ? "" : ", " + saslMechanism) + "]";
  }
}
