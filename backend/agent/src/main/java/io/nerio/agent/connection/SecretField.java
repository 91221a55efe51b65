package io.nerio.agent.connection;

import io.nerio.agent.connection.ConnectionSettings.OAuthLogin;
import io.nerio.agent.connection.ConnectionSettings.SaslLogin;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import io.nerio.agent.connection.ConnectionSettings.Tls;
import java.util.function.BiFunction;
import java.util.function.Function;

/**
 * The one table of the connection's secrets, with their names on the wire and in the store file: what is sealed
 * on disk, never answered, and masked in error texts. A new secret is one row here.
 */
public enum SecretField {
  SASL_PASSWORD("saslPassword", c -> c.sasl().password(),
      (c, v) -> with(c, new SaslLogin(c.sasl().username(), v), c.oauth(), c.tls())),
  OAUTH_CLIENT_SECRET("oauthClientSecret", c -> c.oauth().clientSecret(),
      (c, v) -> with(c, c.sasl(), new OAuthLogin(c.oauth().tokenEndpoint(), c.oauth().clientId(), v, c.oauth().scope()),
          c.tls())),
  SSL_TRUSTSTORE_PASSWORD("sslTruststorePassword", c -> c.tls().truststorePassword(),
      (c, v) -> with(c, c.sasl(), c.oauth(), new Tls(c.tls().truststoreLocation(), v, c.tls().keystoreLocation(),
          c.tls().keystorePassword(), c.tls().keyPassword()))),
  SSL_KEYSTORE_PASSWORD("sslKeystorePassword", c -> c.tls().keystorePassword(),
      (c, v) -> with(c, c.sasl(), c.oauth(), new Tls(c.tls().truststoreLocation(), c.tls().truststorePassword(),
          c.tls().keystoreLocation(), v, c.tls().keyPassword()))),
  SSL_KEY_PASSWORD("sslKeyPassword", c -> c.tls().keyPassword(),
      (c, v) -> with(c, c.sasl(), c.oauth(), new Tls(c.tls().truststoreLocation(), c.tls().truststorePassword(),
          c.tls().keystoreLocation(), c.tls().keystorePassword(), v))),
  SCHEMA_REGISTRY_PASSWORD("schemaRegistryPassword", c -> c.schemaRegistry().password(),
      (c, v) -> registry(c, new SchemaRegistry(c.schemaRegistry().url(), c.schemaRegistry().auth(),
          c.schemaRegistry().username(), v, c.schemaRegistry().token(), c.schemaRegistry().truststoreLocation(),
          c.schemaRegistry().truststorePassword()))),
  SCHEMA_REGISTRY_TOKEN("schemaRegistryToken", c -> c.schemaRegistry().token(),
      (c, v) -> registry(c, new SchemaRegistry(c.schemaRegistry().url(), c.schemaRegistry().auth(),
          c.schemaRegistry().username(), c.schemaRegistry().password(), v, c.schemaRegistry().truststoreLocation(),
          c.schemaRegistry().truststorePassword()))),
  SCHEMA_REGISTRY_TRUSTSTORE_PASSWORD("schemaRegistryTruststorePassword", c -> c.schemaRegistry().truststorePassword(),
      (c, v) -> registry(c, new SchemaRegistry(c.schemaRegistry().url(), c.schemaRegistry().auth(),
          c.schemaRegistry().username(), c.schemaRegistry().password(), c.schemaRegistry().token(),
          c.schemaRegistry().truststoreLocation(), v)));

  private final String key;
  private final Function<ConnectionSettings, String> getter;
  private final BiFunction<ConnectionSettings, String, ConnectionSettings> setter;

  SecretField(String key, Function<ConnectionSettings, String> getter,
      BiFunction<ConnectionSettings, String, ConnectionSettings> setter) {
    this.key = key;
    this.getter = getter;
    this.setter = setter;
  }

  /** The field's name: in request bodies, and where the store file seals it. */
  public String key() {
    return key;
  }

  public String get(ConnectionSettings settings) {
    return getter.apply(settings);
  }

  /** The settings with this secret replaced. */
  public ConnectionSettings with(ConnectionSettings settings, String value) {
    return setter.apply(settings, value);
  }

  private static ConnectionSettings with(ConnectionSettings c, SaslLogin sasl, OAuthLogin oauth, Tls tls) {
    return c.with(sasl, oauth, tls, c.schemaRegistry());
  }

  private static ConnectionSettings registry(ConnectionSettings c, SchemaRegistry registry) {
    return c.with(c.sasl(), c.oauth(), c.tls(), registry);
  }
}
