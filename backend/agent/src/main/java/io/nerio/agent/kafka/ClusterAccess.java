package io.nerio.agent.kafka;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.core.Problem;

import java.time.Duration;
import java.util.Optional;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Function;

/**
 * The one recipe every feature uses to reach a saved cluster: find the cluster, take its gateway, call with a
 * deadline, and put a Kafka failure into a sentence naming the cluster ({@link Problem}). A failure
 * the call decided on itself (a feature's own answer) passes through unchanged.
 */
public final class ClusterAccess {
  /** Making a client (name look-up, an OAuth login) may take this much beyond a call's own deadline. */
  static final Duration CLIENT_SETUP = Duration.ofMillis(1500);

  /** What the lookup knows of a saved cluster. */
  public record Target(String name, ConnectionSettings connection) {}

  private final Gateways gateways;
  private final Function<String, Optional<Target>> lookup;

  public ClusterAccess(Gateways gateways, Function<String, Optional<Target>> lookup) {
    this.gateways = gateways;
    this.lookup = lookup;
  }

  /** The gateway of a saved cluster; an unknown id is a 404 problem. */
  public KafkaGateway gateway(String clusterId) {
    return open(clusterId).gateway();
  }

  /** The saved cluster's name and connection; an unknown id is a 404 problem. */
  public Target target(String clusterId) {
    return lookup.apply(clusterId).orElseThrow(() -> notFound(clusterId));
  }

  /** The saved name of a cluster, which the user types to confirm a change that may lose records. */
  public String name(String clusterId) {
    return lookup.apply(clusterId).orElseThrow(() -> notFound(clusterId)).name();
  }

  /** An Admin call within {@code limit} (which the failure sentence names), its failure put into words. */
  public <T> T admin(String clusterId, Duration limit, KafkaGateway.AdminCall<T> call) {
    return run(clusterId, limit, (gateway, within) -> gateway.call(call, within));
  }

  /** A call with the cluster's idempotent producer, like {@link #admin}. */
  public <T> T produce(String clusterId, Duration limit, KafkaGateway.ProducerCall<T> call) {
    return run(clusterId, limit, (gateway, within) -> gateway.produce(call, within));
  }

  /** A call with a lent consumer without a group, like {@link #admin}. */
  public <T> T withConsumer(String clusterId, Duration limit, KafkaGateway.ConsumerCall<T> call) {
    return run(clusterId, limit, (gateway, within) -> gateway.withConsumer(call, within));
  }

  @FunctionalInterface
  private interface GatewayCall<T> {
    T apply(KafkaGateway gateway, Duration limit) throws Exception;
  }

  private <T> T run(String clusterId, Duration limit, GatewayCall<T> call) {
    Opened opened = open(clusterId);
    long started = System.nanoTime();
    try {
      return call.apply(opened.gateway(), limit.plus(CLIENT_SETUP));
    } catch (Exception e) {
      throw KafkaErrors.failure(e, opened.subject(), waited(started, limit));
    }
  }

  /**
   * The time a failed call ran out of, for its sentence: a Kafka request's own time-out is often shorter than the
   * whole limit, and the sentence names the one that ended the wait, never more than the limit.
   */
  static Duration waited(long startedNanos, Duration limit) {
    Duration waited = Duration.ofNanos(System.nanoTime() - startedNanos);
    return waited.compareTo(limit) < 0 ? waited : limit;
  }

  /** How failure sentences name a cluster: by its name in quotes. */
  public static String subject(String name) {
    return name == null || name.isEmpty() ? "the cluster" : "“" + name + "”";
  }

  public static Problem notFound(String clusterId) {
    return new Problem(404, "There is no cluster connection with the id “" + clusterId
        + "”; it may have been deleted. Choose the cluster again from the cluster list.", "Not found");
  }

  private Opened open(String clusterId) {
    AtomicReference<Target> found = new AtomicReference<>();
    KafkaGateway gateway = gateways.forCluster(clusterId, () -> {
      Target target = lookup.apply(clusterId).orElseThrow(() -> notFound(clusterId));
      found.set(target);
      return target.connection();
    });
    return new Opened(gateway, subject(found.get().name()));
  }

  private record Opened(KafkaGateway gateway, String subject) {}
}
