package io.nerio.agent.kafka;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.core.DaemonThreads;
import java.util.List;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;

/** One gateway per saved cluster, replaced when its settings change. */
public final class Gateways implements AutoCloseable {
  private final ConcurrentHashMap<String, KafkaGateway> byCluster = new ConcurrentHashMap<>();
  private final OAuthUrls oauthUrls = new OAuthUrls();
  private final AtomicInteger transientCount = new AtomicInteger();
  private final ExecutorService calls = Executors.newCachedThreadPool(new DaemonThreads("kafka-call-"));
  private final ExecutorService closer = Executors.newSingleThreadExecutor(task -> {
    Thread thread = new Thread(task, "kafka-closer");
    thread.setDaemon(true);
    return thread;
  });

  /** The gateway of a saved cluster, with these settings. */
  public KafkaGateway forCluster(String clusterId, ConnectionSettings settings) {
    return forCluster(clusterId, () -> settings);
  }

  /**
   * The gateway of a saved cluster, with the settings read while no eviction of the same cluster can run: a
   * change saved before {@link #evict} is always seen, so no call starts on settings that were replaced.
   */
  public KafkaGateway forCluster(String clusterId, Supplier<ConnectionSettings> current) {
    return byCluster.compute(clusterId, (id, existing) -> {
      ConnectionSettings settings = current.get();
      if (existing != null && existing.settings().equals(settings)) {
        return existing;
      }
      if (existing != null) {
        existing.close();
      }
      KafkaGateway opened = new KafkaGateway("nerio-" + shortId(id), settings, oauthUrls, calls, closer);
      opened.prepareReaderWhenOpened();
      return opened;
    });
  }

  /** A gateway for settings that are not saved (the pre-save test); the caller closes it. */
  public KafkaGateway transientGateway(ConnectionSettings settings) {
    return new KafkaGateway("nerio-test-" + transientCount.incrementAndGet(), settings, oauthUrls, calls, closer);
  }

  /** Closes the gateway of a cluster that changed or was deleted. */
  public void evict(String clusterId) {
    byCluster.computeIfPresent(clusterId, (id, gateway) -> {
      gateway.close();
      return null;
    });
  }

  @Override
  public void close() {
    for (String id : List.copyOf(byCluster.keySet())) {
      evict(id);
    }
    calls.shutdownNow();
    closer.shutdown();
    try {
      closer.awaitTermination(3, TimeUnit.SECONDS);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }

  private static String shortId(String id) {
    return id.length() > 8 ? id.substring(0, 8) : id;
  }
}
