package io.nerio.agent.cluster;

import io.nerio.agent.connection.ConnectionFields;
import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.core.Page;
import io.nerio.agent.core.PageRequest;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.Gateways;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.KafkaGateway;
import io.nerio.agent.schema.SchemaRegistries;
import io.nerio.agent.store.ClusterStore;
import io.nerio.agent.store.StoredCluster;
import java.io.IOException;
import java.time.Duration;
import java.time.Instant;
import java.time.temporal.ChronoUnit;
import java.util.Comparator;
import java.util.List;
import java.util.Locale;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** The saved cluster connections and what can be asked of the clusters behind them. */
public final class ClusterService {
  private static final Logger log = LoggerFactory.getLogger(ClusterService.class);
  static final Duration TEST_TIMEOUT = Duration.ofSeconds(8);
  static final Duration OVERVIEW_TIMEOUT = Duration.ofSeconds(10);
  /** Beyond the calls' own deadlines: the most that making a client (name look-up, OAuth login) may add. */
  private static final Duration HARD_LIMIT = Duration.ofMillis(1500);
  public static final String DEFAULT_CLUSTER_NAME = "Local Kafka";

  private final ClusterStore store;
  private final Gateways gateways;
  private final ClusterAccess access;

  public ClusterService(ClusterStore store, Gateways gateways, ClusterAccess access) {
    this.store = store;
    this.gateways = gateways;
    this.access = access;
  }

  public Page<Cluster> list(PageRequest request) {
    String needle = request.search() == null ? null : request.search().toLowerCase(Locale.ROOT);
    List<Cluster> matching = store.all().stream()
        .filter(c -> needle == null || matches(c, needle))
        .sorted(Comparator.comparing(StoredCluster::name, String.CASE_INSENSITIVE_ORDER).thenComparing(StoredCluster::id))
        .map(Cluster::of)
        .toList();
    return Page.of(matching, request);
  }

  public Cluster get(String id) {
    return Cluster.of(require(id));
  }

  public Cluster create(ClusterRequest request) {
    ClusterDraft draft = ClusterDraft.of(request, null);
    StoredCluster cluster = new StoredCluster(UUID.randomUUID().toString(), draft.name(), draft.description(),
        draft.color(), Instant.now().truncatedTo(ChronoUnit.MILLIS), osUser(), draft.connection(), draft.readOnly());
    save(cluster);
    log.info("added cluster {} ({})", cluster.id(), cluster.connection());
    return Cluster.of(cluster);
  }

  public Cluster update(String id, ClusterRequest request) {
    synchronized (store) {
      StoredCluster saved = require(id);
      ClusterDraft draft = ClusterDraft.of(request, saved);
      StoredCluster cluster = new StoredCluster(id, draft.name(), draft.description(), draft.color(),
          saved.createdAt(), saved.createdBy(), draft.connection(), draft.readOnly());
      save(cluster);
      gateways.evict(id);
      log.info("updated cluster {} ({})", id, cluster.connection());
      return Cluster.of(cluster);
    }
  }

  public void delete(String id) {
    boolean removed;
    try {
      removed = store.remove(id);
    } catch (IOException e) {
      throw saveFailed(e);
    }
    if (!removed) {
      throw notFound(id);
    }
    gateways.evict(id);
    log.info("deleted cluster {}", id);
  }

  public ConnectionTestResult testSaved(String id) {
    StoredCluster cluster = require(id);
    return probe(access.gateway(id), ClusterAccess.subject(cluster.name()));
  }

  public ConnectionTestResult testTransient(ClusterRequest request) {
    ClusterDraft draft = ClusterDraft.forTest(request);
    try (KafkaGateway gateway = gateways.transientGateway(draft.connection())) {
      return probe(gateway, ClusterAccess.subject(draft.name()));
    }
  }

  /** Lists the saved cluster's registry subjects. */
  public SchemaRegistries.TestResult testRegistry(String id) {
    return SchemaRegistries.test(require(id).connection());
  }

  /**
   * Lists the subjects of unsaved registry settings. Only the registry fields must be valid; the connection's trust
   * store is used when its fields name one.
   */
  public SchemaRegistries.TestResult testRegistryTransient(ClusterRequest request) {
    ConnectionSettings.SchemaRegistry registry = ClusterDraft.registry(request.registry(),
        ConnectionSettings.SchemaRegistry.NONE);
    ConnectionFields c = request.connection();
    ConnectionSettings.Tls tls = new ConnectionSettings.Tls(ClusterDraft.clean(c.sslTruststoreLocation()),
        c.sslTruststorePassword(), null, null, null);
    boolean ssl = c.securityProtocol() != null && c.securityProtocol().strip().endsWith("SSL");
    ConnectionSettings settings = new ConnectionSettings(c.bootstrapServers(),
        ssl ? ConnectionSettings.SecurityProtocol.SSL : ConnectionSettings.SecurityProtocol.PLAINTEXT, null, null, null,
        tls, registry);
    return SchemaRegistries.test(settings);
  }

  public ClusterOverview overview(String id) {
    return access.admin(id, OVERVIEW_TIMEOUT, admin -> ClusterInspector.overview(admin, OVERVIEW_TIMEOUT.toMillis()));
  }

  /** On a first start, offers the local broker the project's scripts run, so that there is a cluster to open. */
  public void addDefaultIfEmpty(String bootstrapServers) {
    if (bootstrapServers == null || !store.all().isEmpty()) {
      return;
    }
    try {
      create(ClusterRequest.plaintext(DEFAULT_CLUSTER_NAME, bootstrapServers));
    } catch (Problem e) {
      log.warn("could not add the default cluster {}: {}", bootstrapServers, e.getMessage());
    }
  }

  private ConnectionTestResult probe(KafkaGateway gateway, String subject) {
    long started = System.nanoTime();
    try {
      ClusterInspector.Identity identity =
          gateway.call(admin -> ClusterInspector.identify(admin, TEST_TIMEOUT.toMillis()), HARD_LIMIT.plus(TEST_TIMEOUT));
      int brokers = identity.brokerCount();
      return new ConnectionTestResult(true, "Connected: " + brokers + (brokers == 1 ? " broker" : " brokers") + " answered.",
          identity.clusterId(), brokers, elapsedMs(started));
    } catch (Exception e) {
      Problem problem = KafkaErrors.classify(e, subject, TEST_TIMEOUT);
      if (problem == null) {
        throw e instanceof RuntimeException runtime ? runtime : new IllegalStateException(e);
      }
      log.info("connection test of {} failed: {}", gateway.settings(), problem.sentence());
      return new ConnectionTestResult(false, problem.sentence(), null, 0, elapsedMs(started));
    }
  }

  private void save(StoredCluster cluster) {
    try {
      store.put(cluster);
    } catch (IOException e) {
      throw saveFailed(e);
    }
  }

  /**
   * Refuses a write to a connection marked read-only (403). An unknown id passes: the endpoint answers it as
   * it answers any read.
   */
  public void requireWritable(String id) {
    store.find(id).filter(StoredCluster::readOnly).ifPresent(cluster -> {
      throw readOnly(cluster.name());
    });
  }

  static Problem readOnly(String name) {
    return new Problem(403, "“" + name + "” is read-only in Nerio. Turn off Read-only in its connection to change it.",
        "Read-only");
  }

  private StoredCluster require(String id) {
    return store.find(id).orElseThrow(() -> notFound(id));
  }

  private static RuntimeException notFound(String id) {
    return ClusterAccess.notFound(id);
  }

  private static Problem saveFailed(IOException e) {
    log.error("could not write the cluster store", e);
    return new Problem(500, "Could not save the cluster connections (" + e.getMessage() + "). Check that the"
        + " disk has free space and that the agent's data folder is writable.", "Store not written", e);
  }

  private static boolean matches(StoredCluster cluster, String needle) {
    ConnectionSettings c = cluster.connection();
    return contains(cluster.name(), needle) || contains(cluster.description(), needle)
        || contains(c.bootstrapServers(), needle);
  }

  private static boolean contains(String text, String needle) {
    return text != null && text.toLowerCase(Locale.ROOT).contains(needle);
  }

  private static String osUser() {
    String user = System.getProperty("user.name");
    return user == null || user.isBlank() ? null : user;
  }

  private static long elapsedMs(long started) {
    return TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
  }
}
