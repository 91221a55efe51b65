package io.nerio.agent.schema;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import io.nerio.agent.core.Problem;
import java.util.Optional;
import java.util.concurrent.ConcurrentHashMap;
import java.util.function.Function;

/**
 * The schema registry of each saved cluster: one client and schema cache per cluster, made on first use and
 * replaced when the cluster's registry settings change (the cache then starts empty).
 */
public final class SchemaRegistries {
  private record Opened(SchemaRegistry settings, RegistryClient.Truststore trust, SchemaCodec codec) {}

  private final Function<String, Optional<ConnectionSettings>> lookup;
  private final ConcurrentHashMap<String, Opened> byCluster = new ConcurrentHashMap<>();

  /** {@code lookup}: a saved cluster's settings; empty for an unknown id. */
  public SchemaRegistries(Function<String, Optional<ConnectionSettings>> lookup) {
    this.lookup = lookup;
  }

  /** The cluster's codec, or null when the cluster names no registry; an unknown cluster is a 404. */
  public SchemaCodec codec(String clusterId) {
    ConnectionSettings settings = lookup.apply(clusterId).orElseThrow(() -> Problem.notFound(
        "There is no cluster connection with the id “" + clusterId + "”; it may have been deleted."));
    SchemaRegistry registry = settings.schemaRegistry();
    if (registry.url() == null) {
      byCluster.remove(clusterId);
      return null;
    }
    RegistryClient.Truststore trust = connectionTruststore(settings);
    return byCluster.compute(clusterId, (id, existing) ->
        existing != null && existing.settings().equals(registry) && java.util.Objects.equals(existing.trust(), trust)
            ? existing
            : new Opened(registry, trust, new SchemaCodec(new SchemaCache(new RegistryClient(registry, trust)))))
        .codec();
  }

  /** The cluster's codec; a cluster without a registry is a 400 that says so. */
  public SchemaCodec require(String clusterId) {
    SchemaCodec codec = codec(clusterId);
    if (codec == null) {
      throw new Problem(400, "This cluster has no schema registry. Add its URL in the cluster's settings.",
          "No schema registry");
    }
    return codec;
  }

  /** The connection's own trust store, which a registry without one of its own uses; null for the JDK's. */
  public static RegistryClient.Truststore connectionTruststore(ConnectionSettings settings) {
    String location = settings.securityProtocol().usesSsl() ? settings.tls().truststoreLocation() : null;
    return location == null ? null : new RegistryClient.Truststore(location, settings.tls().truststorePassword());
  }

  /** Outcome of a registry test; a registry that cannot be used is a result, not an error status. */
  public record TestResult(boolean success, String message, Integer subjectCount) {}

  /** Lists the subjects, as the cluster form's "Test registry" does. */
  public static TestResult test(ConnectionSettings settings) {
    if (settings.schemaRegistry().url() == null) {
      return new TestResult(false, "Enter the schema registry URL.", null);
    }
    try {
      int count = new RegistryClient(settings.schemaRegistry(), connectionTruststore(settings)).subjects().size();
      return new TestResult(true, "Connected: the registry holds " + count + (count == 1 ? " subject." : " subjects."),
          count);
    } catch (Problem e) {
      return new TestResult(false, e.sentence(), null);
    }
  }
}
