package io.nerio.agent.connection;

import io.nerio.agent.connection.ConnectionSettings.RegistryAuth;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;

/**
 * The schema registry's fields flat, as the cluster API's request names them (unwrapped into the record that holds
 * them). {@link SchemaRegistry} is the grouped form. The authentication is its name, checked when the draft is made.
 */
public record RegistryFields(
    String schemaRegistryUrl,
    String schemaRegistryAuth,
    String schemaRegistryUsername,
    String schemaRegistryPassword,
    String schemaRegistryToken,
    String schemaRegistryTruststoreLocation,
    String schemaRegistryTruststorePassword) {

  /** No registry fields at all, for a request that names none. */
  public static final RegistryFields NONE = new RegistryFields(null, null, null, null, null, null, null);

  /** Every field of the settings, secrets included. */
  public static RegistryFields of(SchemaRegistry r) {
    return new RegistryFields(r.url(), r.auth() == null ? RegistryAuth.NONE.name() : r.auth().name(), r.username(),
        r.password(), r.token(), r.truststoreLocation(), r.truststorePassword());
  }

  @Override
  public String toString() {
    return "RegistryFields[" + schemaRegistryUrl + ", " + schemaRegistryAuth + "]";
  }
}
