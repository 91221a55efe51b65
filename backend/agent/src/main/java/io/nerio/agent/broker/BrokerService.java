package io.nerio.agent.broker;

import io.nerio.agent.broker.BrokerList.Broker;
import io.nerio.agent.broker.BrokerList.LogDir;
import io.nerio.agent.broker.BrokerList.Totals;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.ConfigChange;
import io.nerio.agent.core.Deadline;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.ReplicaSizes;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.OptionalLong;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.AlterConfigOp;
import org.apache.kafka.clients.admin.AlterConfigsOptions;
import org.apache.kafka.clients.admin.Config;
import org.apache.kafka.clients.admin.ConfigEntry;
import org.apache.kafka.clients.admin.DescribeConfigsOptions;
import org.apache.kafka.clients.admin.DescribeLogDirsOptions;
import org.apache.kafka.clients.admin.LogDirDescription;
import org.apache.kafka.clients.admin.ReplicaInfo;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.TopicPartitionInfo;
import org.apache.kafka.common.config.ConfigResource;
import org.apache.kafka.common.errors.InvalidConfigurationException;
import org.apache.kafka.common.errors.InvalidRequestException;
import org.apache.kafka.common.errors.PolicyViolationException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** The brokers of a cluster with their disks and partitions, and each broker's configuration. */
public final class BrokerService {
  private static final Logger log = LoggerFactory.getLogger(BrokerService.class);
  static final Duration LIMIT = Duration.ofSeconds(15);
  /** How long a change may take to show in a broker's own description after the controller accepted it. */
  private static final long VISIBLE_WAIT_MS = 10_000;
  static final String DEFAULT = "default";

  private final ClusterAccess access;

  public BrokerService(ClusterAccess access) {
    this.access = access;
  }

  public BrokerList brokers(String clusterId) {
    return ClusterPartitions.with(access, clusterId, LIMIT, (admin, consumer, deadline) -> {
      // The log folders are asked for first, so that the brokers describe them while the partitions are read.
      List<Node> nodes = ClusterPartitions.nodes(admin, deadline);
      Map<Integer, KafkaFuture<Map<String, LogDirDescription>>> dirs = nodes.isEmpty() ? Map.of()
          : admin.describeLogDirs(ClusterPartitions.ids(nodes),
              new DescribeLogDirsOptions().timeoutMs(Math.min(ReplicaSizes.WAIT_MS, deadline.remainingMs()))).descriptions();
      Map<String, List<TopicPartitionInfo>> topics = ClusterPartitions.topics(consumer, deadline);

      Map<Integer, int[]> counts = new TreeMap<>(); // leaders, replicas, under-replicated
      int partitions = 0;
      int underReplicated = 0;
      int offline = 0;
      for (List<TopicPartitionInfo> topic : topics.values()) {
        for (TopicPartitionInfo p : topic) {
          partitions++;
          boolean under = ClusterPartitions.underReplicated(p);
          underReplicated += under ? 1 : 0;
          int leader = ClusterPartitions.leaderId(p);
          offline += leader < 0 ? 1 : 0;
          for (Node replica : p.replicas()) {
            counts.computeIfAbsent(replica.id(), id -> new int[3])[1]++;
          }
          if (leader >= 0) {
            int[] c = counts.computeIfAbsent(leader, id -> new int[3]);
            c[0]++;
            c[2] += under ? 1 : 0;
          }
        }
      }

      List<Broker> brokers = new ArrayList<>();
      long total = 0;
      Set<Integer> registered = new TreeSet<>();
      for (Node node : nodes) {
        registered.add(node.id());
        List<LogDir> logDirs = logDirs(deadline, dirs.get(node.id()), node.id());
        total += logDirs == null ? 0 : logDirs.stream().mapToLong(LogDir::size).sum();
        int[] c = counts.getOrDefault(node.id(), new int[3]);
        brokers.add(new Broker(node.id(), node.host(), node.port(), node.hasRack() ? node.rack() : null, c[0], c[1], c[2],
            logDirs != null, logDirs == null ? List.of() : logDirs));
      }
      // Replicas assigned to a broker that is not registered now: a stopped broker, still worth a row.
      counts.forEach((id, c) -> {
        if (!registered.contains(id)) {
          brokers.add(new Broker(id, null, null, null, c[0], c[1], c[2], false, List.of()));
        }
      });
      brokers.sort(Comparator.comparingInt(Broker::id));
      return new BrokerList(brokers, new Totals(total, partitions, underReplicated, offline));
    });
  }

  /** The broker's log folders, or null when it did not tell them in time. */
  private static List<LogDir> logDirs(Deadline deadline, KafkaFuture<Map<String, LogDirDescription>> future, int id) {
    if (future == null) {
      return null;
    }
    Map<String, LogDirDescription> described;
    try {
      described = deadline.await(future);
    } catch (Exception e) {
      log.info("broker {} did not describe its log folders: {}", id, KafkaErrors.unwrap(e).toString());
      return null;
    }
    List<LogDir> dirs = new ArrayList<>();
    new TreeMap<>(described).forEach((path, dir) -> {
      long size = dir.replicaInfos().values().stream().mapToLong(ReplicaInfo::size).sum();
      dirs.add(new LogDir(path, size, orNull(dir.usableBytes()), orNull(dir.totalBytes())));
    });
    return dirs;
  }

  private static Long orNull(OptionalLong value) {
    return value.isPresent() ? value.getAsLong() : null;
  }

  public BrokerConfig config(String clusterId, String brokerId) {
    ConfigResource resource = resource(brokerId);
    return access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(LIMIT);
      requireBroker(admin, deadline, resource);
      List<BrokerConfig.Entry> entries = new ArrayList<>();
      for (ConfigEntry entry : describe(admin, deadline, resource).entries()) {
        entries.add(new BrokerConfig.Entry(entry.name(), entry.isSensitive() ? null : entry.value(),
            entry.source().name(), fixedAtStart(entry), entry.isSensitive()));
      }
      entries.sort(Comparator.comparing(BrokerConfig.Entry::name));
      return new BrokerConfig(entries);
    });
  }

  /**
   * Sets and removes dynamic values in one call. A key Kafka cannot change while the broker runs is refused
   * before anything is sent; a key named in both lists gets the new value.
   */
  public BrokerConfig.Applied updateConfig(String clusterId, String brokerId, BrokerConfig.Update request) {
    ConfigResource resource = resource(brokerId);
    ConfigChange change = ConfigChange.of(request.set(), request.reset(), "log.retention.ms");
    Map<String, String> set = change.set();
    Set<String> reset = change.reset();
    List<AlterConfigOp> ops = change.ops();
    String subject = subject(resource);
    return access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(LIMIT);
      List<Node> nodes = requireBroker(admin, deadline, resource);
      // The default resource lists only its own values; a broker's list tells which keys are fixed at start-up.
      ConfigResource full = resource.name().isEmpty() && !nodes.isEmpty()
          ? new ConfigResource(ConfigResource.Type.BROKER, Integer.toString(nodes.get(0).id())) : resource;
      Config current = describe(admin, deadline, full);
      for (String k : concat(set.keySet(), reset)) {
        ConfigEntry entry = current.get(k);
        if (entry != null && fixedAtStart(entry)) {
          throw Problem.badRequest("Kafka cannot change “" + k + "” while the broker runs; it is read from the"
              + " broker's properties file at start-up, so " + subject + " was left unchanged.");
        }
      }
      try {
        admin.incrementalAlterConfigs(Map.of(resource, ops), deadline.limit(new AlterConfigsOptions())).all().get();
      } catch (Exception e) {
        Throwable t = KafkaErrors.unwrap(e);
        if (t instanceof InvalidRequestException || t instanceof InvalidConfigurationException
            || t instanceof PolicyViolationException) {
          throw Problem.badRequest("Kafka refused the change to " + subject + ": " + detail(t)
              + ". Nothing was changed.");
        }
        throw e;
      }
      awaitShown(admin, resource, nodes, set, reset);
      log.info("changed {}: set {}, reset {}", subject, set.keySet(), reset);
      return new BrokerConfig.Applied(List.copyOf(set.keySet()), List.copyOf(reset));
    });
  }

  /**
   * The controller has accepted a change before the brokers apply it; a reload right after the answer would
   * still see the old values. Waits, within a bound, until the broker shows the change, or for the cluster-wide
   * default every running broker, each asked about itself: the default's own description comes from any one.
   */
  private static void awaitShown(Admin admin, ConfigResource resource, List<Node> nodes, Map<String, String> set,
      Set<String> reset) throws Exception {
    ConfigEntry.ConfigSource level = resource.name().isEmpty() ? ConfigEntry.ConfigSource.DYNAMIC_DEFAULT_BROKER_CONFIG
        : ConfigEntry.ConfigSource.DYNAMIC_BROKER_CONFIG;
    List<ConfigResource> asked = resource.name().isEmpty()
        ? nodes.stream().map(n -> new ConfigResource(ConfigResource.Type.BROKER, Integer.toString(n.id()))).toList()
        : List.of(resource);
    long end = System.nanoTime() + VISIBLE_WAIT_MS * 1_000_000;
    while (true) {
      Map<ConfigResource, Config> now = admin.describeConfigs(asked,
          new DescribeConfigsOptions().includeSynonyms(true).timeoutMs(ReplicaSizes.WAIT_MS)).all().get();
      boolean shown = now.values().stream().allMatch(config ->
          set.entrySet().stream().allMatch(e -> atLevel(config.get(e.getKey()), level, e.getValue()))
              && reset.stream().noneMatch(k -> atLevel(config.get(k), level, null)));
      if (shown || System.nanoTime() > end) {
        return;
      }
      Thread.sleep(50);
    }
  }

  /** Whether the entry has a value at the level (any value when {@code value} is null; a secret always matches). */
  private static boolean atLevel(ConfigEntry entry, ConfigEntry.ConfigSource level, String value) {
    if (entry == null) {
      return false;
    }
    boolean matches = entry.source() == level && (value == null || entry.isSensitive() || value.equals(entry.value()));
    return matches || entry.synonyms().stream().anyMatch(s -> s.source() == level
        && (value == null || entry.isSensitive() || value.equals(s.value())));
  }

  /**
   * Kafka calls every key it has no dynamic rule for read-only, even a listener's or a plugin's key that was set
   * at run time and so can be changed and reset again; only a key that still has its start-up value is fixed.
   */
  private static boolean fixedAtStart(ConfigEntry entry) {
    return entry.isReadOnly() && (entry.source() == ConfigEntry.ConfigSource.STATIC_BROKER_CONFIG
        || entry.source() == ConfigEntry.ConfigSource.DEFAULT_CONFIG);
  }

  private static Config describe(Admin admin, Deadline deadline, ConfigResource resource) throws Exception {
    return deadline.await(admin.describeConfigs(List.of(resource), deadline.limit(new DescribeConfigsOptions()))
        .values().get(resource));
  }

  /** The registered brokers; a broker id that is not among them is a 404. */
  private static List<Node> requireBroker(Admin admin, Deadline deadline, ConfigResource resource) throws Exception {
    List<Node> nodes = ClusterPartitions.nodes(admin, deadline);
    if (!resource.name().isEmpty() && nodes.stream().noneMatch(n -> Integer.toString(n.id()).equals(resource.name()))) {
      throw Problem.notFound("There is no running broker " + resource.name() + " in this cluster; it may have been"
          + " stopped or removed. Reload the broker list.");
    }
    return nodes;
  }

  /** "default" is the cluster-wide default, which Kafka names by the empty broker id. */
  static ConfigResource resource(String brokerId) {
    if (DEFAULT.equals(brokerId)) {
      return new ConfigResource(ConfigResource.Type.BROKER, "");
    }
    return new ConfigResource(ConfigResource.Type.BROKER, Integer.toString(BrokerIds.parse(brokerId, "broker id")));
  }

  private static String subject(ConfigResource resource) {
    return resource.name().isEmpty() ? "the cluster-wide broker default" : "broker " + resource.name() + "'s configuration";
  }

  private static List<String> concat(Set<String> a, Set<String> b) {
    List<String> all = new ArrayList<>(a);
    all.addAll(b);
    return all;
  }

  /** Kafka's own first line, without a trailing full stop. */
  static String detail(Throwable t) {
    String message = t.getMessage() == null ? "" : t.getMessage().strip().lines().findFirst().orElse("").strip();
    while (message.endsWith(".")) {
      message = message.substring(0, message.length() - 1);
    }
    return message.isEmpty() ? t.getClass().getSimpleName() : message;
  }
}
