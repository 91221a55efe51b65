package io.nerio.agent.connection;

import io.nerio.agent.connection.ConnectionSettings.OAuthLogin;
import io.nerio.agent.connection.ConnectionSettings.SaslLogin;
import io.nerio.agent.connection.ConnectionSettings.SaslMechanism;
import io.nerio.agent.connection.ConnectionSettings.SecurityProtocol;
import io.nerio.agent.connection.ConnectionSettings.Tls;

/**
 * The connection's fields flat, as the cluster API's request and the store file write them (unwrapped into the
 * record that holds them): the one list of those names. {@link ConnectionSettings} is the grouped form.
 */
public record ConnectionFields(
    String bootstrapServers,
    String securityProtocol,
    String saslMechanism,
    String saslUsername,
    String saslPassword,
    String oauthTokenEndpoint,
    String oauthClientId,
    String oauthClientSecret,
    String oauthScope,
    String sslTruststoreLocation,
    String sslTruststorePassword,
    String sslKeystoreLocation,
    String sslKeystorePassword,
    String sslKeyPassword) {

  /** No fields at all, for a request that names none. */
  public static final ConnectionFields NONE = new ConnectionFields(null, null, null, null, null, null, null, null, null,
      null, null, null, null, null);

  /** Only a bootstrap list and a protocol. */
  public static ConnectionFields of(String bootstrapServers, String securityProtocol) {
    return new ConnectionFields(bootstrapServers, securityProtocol, null, null, null, null, null, null, null, null, null,
        null, null, null);
  }

  /** Every field of the settings, secrets included. */
  public static ConnectionFields of(ConnectionSettings c) {
    return new ConnectionFields(c.bootstrapServers(), c.securityProtocol().name(),
        c.saslMechanism() == null ? null : c.saslMechanism().name(), c.sasl().username(), c.sasl().password(),
        c.oauth().tokenEndpoint(), c.oauth().clientId(), c.oauth().clientSecret(), c.oauth().scope(),
        c.tls().truststoreLocation(), c.tls().truststorePassword(), c.tls().keystoreLocation(),
        c.tls().keystorePassword(), c.tls().keyPassword());
  }

  /**
   * The grouped settings, taken as they stand (no check, nothing dropped); an unknown protocol or mechanism
   * name throws {@link IllegalArgumentException}.
   */
  public ConnectionSettings toSettings() {
    return new ConnectionSettings(bootstrapServers, SecurityProtocol.valueOf(securityProtocol),
        saslMechanism == null ? null : SaslMechanism.valueOf(saslMechanism),
        new SaslLogin(saslUsername, saslPassword),
        new OAuthLogin(oauthTokenEndpoint, oauthClientId, oauthClientSecret, oauthScope),
        new Tls(sslTruststoreLocation, sslTruststorePassword, sslKeystoreLocation, sslKeystorePassword, sslKeyPassword));
  }

  @Override
  public String toString() {
    return "ConnectionFields[" + bootstrapServers + ", " + securityProtocol + "]";
  }
}
