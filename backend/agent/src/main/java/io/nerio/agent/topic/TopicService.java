package io.nerio.agent.topic;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Page;
import io.nerio.agent.core.PageRequest;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.ConfigChange;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.ReplicaSizes;
import io.nerio.agent.kafka.TopicLookup;
import io.nerio.agent.kafka.TopicLookup.OffsetRange;
import io.nerio.agent.kafka.TopicNames;
import io.nerio.agent.topic.TopicDetail.PartitionDetail;
import io.nerio.agent.topic.TopicDetail.TopicConfigEntry;
import io.nerio.agent.topic.TopicRequests.ConfigUpdate;
import io.nerio.agent.topic.TopicRequests.ConfigUpdateResult;
import io.nerio.agent.topic.TopicRequests.CreateTopic;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.AlterConfigOp;
import org.apache.kafka.clients.admin.AlterConfigsOptions;
import org.apache.kafka.clients.admin.Config;
import org.apache.kafka.clients.admin.ConfigEntry;
import org.apache.kafka.clients.admin.CreatePartitionsOptions;
import org.apache.kafka.clients.admin.CreateTopicsOptions;
import org.apache.kafka.clients.admin.DeleteTopicsOptions;
import org.apache.kafka.clients.admin.DescribeClusterOptions;
import org.apache.kafka.clients.admin.DescribeConfigsOptions;
import org.apache.kafka.clients.admin.DescribeTopicsOptions;
import org.apache.kafka.clients.admin.ListTopicsOptions;
import org.apache.kafka.clients.admin.NewPartitions;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.admin.TopicListing;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.TopicPartitionInfo;
import org.apache.kafka.common.config.ConfigResource;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** The topics of a cluster: list, detail, create, configuration, partitions, clone, rename and delete. */
public final class TopicService {
  private static final Logger log = LoggerFactory.getLogger(TopicService.class);
  /** The time budget of one answer's Kafka requests; the call's limit around it adds room for making the client. */
  static final Duration REQUEST_TIME = Duration.ofSeconds(15);
  static final Duration LIMIT = Duration.ofSeconds(20);
  /** How long a change may take to show in the brokers' metadata after the controller accepted it. */
  private static final Duration VISIBLE_WAIT = Duration.ofSeconds(10);
  private static final String EXAMPLE_KEY = "retention.ms";
  /**
   * The most partitions a topic may have through Nerio, when created or grown. Far above what a topic needs, and
   * far below the controller's 10,000 records in one operation, past which Kafka applies a change only in part.
   */
  public static final int MAX_PARTITIONS = 4_000;

  private final ClusterAccess access;

  public TopicService(ClusterAccess access) {
    this.access = access;
  }

  /** One listing of the names, then a description of only the page's topics. */
  public Page<TopicSummary> list(String clusterId, PageRequest request, boolean includeInternal) {
    return admin(clusterId, null, (admin, deadline) -> {
      String needle = request.search() == null ? null : request.search().toLowerCase(Locale.ROOT);
      List<String> names = deadline.await(admin.listTopics(
              deadline.limit(new ListTopicsOptions().listInternal(includeInternal))).listings()).stream()
          .filter(t -> includeInternal || !t.isInternal())
          .map(TopicListing::name)
          .filter(name -> needle == null || name.toLowerCase(Locale.ROOT).contains(needle))
          .sorted()
          .toList();
      Page<String> page = Page.of(names, request);
      if (page.content().isEmpty()) {
        return new Page<>(List.of(), page.totalElements(), page.page(), page.size());
      }
      Map<String, KafkaFuture<TopicDescription>> described = admin.describeTopics(page.content(),
          deadline.limit(new DescribeTopicsOptions())).topicNameValues();
      List<TopicDescription> topics = new ArrayList<>();
      for (String name : page.content()) {
        try {
          topics.add(deadline.await(described.get(name)));
        } catch (Exception e) {
          // deleted between the listing and the description: the page holds one row fewer
          if (!TopicErrors.isUnknownTopic(e)) {
            throw e;
          }
        }
      }
      // One look at the log folders of the brokers that lead this page's partitions, for the whole page.
      ReplicaSizes sizes = ReplicaSizes.ask(admin, deadline, ReplicaSizes.leaders(topics)).get();
      List<TopicSummary> rows = topics.stream().map(t -> summary(t, sizes)).toList();
      return new Page<>(rows, page.totalElements(), page.page(), page.size());
    });
  }

  public TopicDetail get(String clusterId, String topic) {
    TopicNames.check(topic);
    return admin(clusterId, topic, (admin, deadline) -> {
      ConfigResource resource = new ConfigResource(ConfigResource.Type.TOPIC, topic);
      KafkaFuture<Config> configFuture = admin.describeConfigs(List.of(resource),
          deadline.limit(new DescribeConfigsOptions())).values().get(resource);
      TopicDescription description = TopicErrors.describe(admin, topic, deadline);

      ReplicaSizes.Pending sizesAsked = ReplicaSizes.ask(admin, deadline, ReplicaSizes.leaders(List.of(description)));
      Map<TopicPartition, OffsetRange> ranges = TopicLookup.ranges(admin, TopicLookup.partitions(description), deadline);
      ReplicaSizes sizes = sizesAsked.get();

      List<PartitionDetail> partitions = new ArrayList<>();
      long total = 0;
      for (TopicPartitionInfo p : description.partitions()) {
        OffsetRange range = ranges.get(new TopicPartition(topic, p.partition()));
        Long begin = range.begin();
        Long end = range.end();
        long count = begin == null || end == null ? 0 : Math.max(0, end - begin);
        total += count;
        partitions.add(new PartitionDetail(p.partition(), p.leader() == null ? null : p.leader().id(),
            ids(p.replicas()), ids(p.isr()), begin, end, count, sizes.leaderSize(topic, p)));
      }
      partitions.sort(Comparator.comparingInt(PartitionDetail::partition));

      List<TopicConfigEntry> configs = new ArrayList<>();
      for (ConfigEntry entry : deadline.await(configFuture).entries()) {
        configs.add(new TopicConfigEntry(entry.name(), entry.isSensitive() ? null : entry.value(), !isOverride(entry),
            entry.isReadOnly(), entry.isSensitive()));
      }
      configs.sort(Comparator.comparing(TopicConfigEntry::name));
      return new TopicDetail(topic, description.isInternal(), partitions.size(), replicationFactor(description), total,
          partitions, configs);
    });
  }

  public TopicSummary create(String clusterId, CreateTopic request) {
    String name = newName(request.name(), "topic name");
    if (request.partitions() == null || request.partitions() < 1) {
      throw Problem.badRequest("A topic needs at least 1 partition; enter a partition count of 1 or more.");
    }
    requireWithinBound(request.partitions());
    if (request.replicationFactor() == null || request.replicationFactor() < 1) {
      throw Problem.badRequest("The replication factor must be at least 1.");
    }
    Map<String, String> configs = overrides(request.configs());
    int partitions = request.partitions();
    int factor = request.replicationFactor();
    return admin(clusterId, name, (admin, deadline) -> {
      int brokers = deadline.await(admin.describeCluster(deadline.limit(new DescribeClusterOptions())).nodes()).size();
      if (factor > brokers) {
        throw Problem.badRequest("The replication factor " + factor + " is larger than the number of brokers ("
            + brokers + "); choose a factor between 1 and " + brokers + ".");
      }
      createTopic(admin, deadline, new NewTopic(name, Optional.of(partitions), Optional.of((short) factor)).configs(configs));
      log.info("created topic {} ({} partitions, replication factor {})", name, partitions, factor);
      return TopicSummary.made(name, false, partitions, factor);
    });
  }

  /**
   * Sets and removes overrides in one call. A key named in both lists gets the new value: the user replaced an
   * override that was ticked for reset, and a SET replaces the override anyway.
   */
  public ConfigUpdateResult updateConfig(String clusterId, String topic, ConfigUpdate request) {
    refuseReserved(topic, "change its configuration");
    ConfigChange change = ConfigChange.of(request.set(), request.reset(), EXAMPLE_KEY);
    Map<String, String> set = change.set();
    Set<String> reset = change.reset();
    List<AlterConfigOp> ops = change.ops();
    ConfigResource resource = new ConfigResource(ConfigResource.Type.TOPIC, topic);
    return admin(clusterId, topic, (admin, deadline) -> {
      refuseInternal(TopicErrors.describe(admin, topic, deadline), "change its configuration");
      deadline.await(admin.incrementalAlterConfigs(Map.of(resource, ops), deadline.limit(new AlterConfigsOptions())).all());
      awaitShown(topic, look -> {
        Config now;
        try {
          now = look.await(admin.describeConfigs(List.of(resource), look.limit(new DescribeConfigsOptions())).all())
              .get(resource);
        } catch (Exception e) {
          throw TopicErrors.translate(e, topic);
        }
        return set.entrySet().stream().allMatch(e -> {
          ConfigEntry entry = now.get(e.getKey());
          return entry != null && (entry.isSensitive() || e.getValue().equals(entry.value()));
        }) && reset.stream().allMatch(k -> now.get(k) == null || !isOverride(now.get(k)));
      });
      log.info("changed the configuration of topic {}: set {}, reset {}", topic, set.keySet(), reset);
      return new ConfigUpdateResult(topic, List.copyOf(set.keySet()), List.copyOf(reset));
    });
  }

  public TopicSummary addPartitions(String clusterId, String topic, Integer totalCount) {
    refuseReserved(topic, "change its partitions");
    if (totalCount == null) {
      throw Problem.badRequest("The new total partition count is missing; enter a number.");
    }
    requireWithinBound(totalCount);
    return admin(clusterId, topic, (admin, deadline) -> {
      TopicDescription description = TopicErrors.describe(admin, topic, deadline);
      refuseInternal(description, "change its partitions");
      int current = description.partitions().size();
      if (totalCount <= current) {
        throw Problem.badRequest("“" + topic + "” already has " + current + " partitions; the new total must be"
            + " larger than " + current + ", since partitions can only be added.");
      }
      try {
        deadline.await(admin.createPartitions(Map.of(topic, NewPartitions.increaseTo(totalCount)),
            deadline.limit(new CreatePartitionsOptions())).all());
      } catch (Exception e) {
        Exception failed = partitionsFailed(admin, topic, current, totalCount, e);
        if (failed != null) {
          throw failed;
        }
      }
      awaitShown(topic, look -> TopicErrors.describe(admin, topic, look).partitions().size() >= totalCount);
      log.info("topic {}: {} → {} partitions", topic, current, totalCount);
      return TopicSummary.made(topic, description.isInternal(), totalCount, replicationFactor(description));
    });
  }

  public void delete(String clusterId, String topic) {
    refuseReserved(topic, "delete or rename it");
    admin(clusterId, topic, (admin, deadline) -> {
      refuseInternal(TopicErrors.describe(admin, topic, deadline), "delete or rename it");
      deleteTopic(admin, deadline, topic);
      log.info("deleted topic {}", topic);
      return null;
    });
  }

  /** A new topic with the source's partition count, replication factor and overrides; no messages. */
  public TopicSummary cloneTopic(String clusterId, String source, String newName) {
    TopicNames.check(source);
    String target = newName(newName, "new topic name");
    return admin(clusterId, source, (admin, deadline) -> {
      TopicSummary created = createLike(admin, deadline, source, target);
      log.info("cloned topic {} as {}", source, target);
      return created;
    });
  }

  /**
   * Kafka cannot rename: a new topic like the old one, then the old one deleted once the new one is there.
   * A refusal or failure before the deletion leaves the old topic as it was, and the answer says so.
   */
  public TopicSummary rename(String clusterId, String source, String newName) {
    return renaming(clusterId, source, newName, (admin, deadline, target, created) -> {
      try {
        deleteTopic(admin, deadline, source);
      } catch (Exception e) {
        log.warn("renaming {} to {}: the new topic exists, the old one could not be deleted", source, target, e);
        throw new Problem(502, "“" + target + "” was created, but “" + source + "” could not be deleted: "
            + TopicErrors.detail(KafkaErrors.unwrap(e)) + ". Both topics exist now; delete “" + source
            + "” once the cause is fixed.", "Rename incomplete");
      }
      log.info("renamed topic {} to {}", source, target);
      return created;
    });
  }

  /**
   * The first half of a rename that copies the messages: the new topic like the old one, with the same refusals
   * as a rename. The old one is left for the copy to delete once it has finished.
   */
  public TopicSummary renameTarget(String clusterId, String source, String newName) {
    return renaming(clusterId, source, newName, (admin, deadline, target, created) -> created);
  }

  /** What a rename does once the new topic exists. */
  @FunctionalInterface
  private interface AfterCreate {
    TopicSummary apply(Admin admin, Deadline deadline, String target, TopicSummary created) throws Exception;
  }

  private TopicSummary renaming(String clusterId, String source, String newName, AfterCreate then) {
    refuseReserved(source, "delete or rename it");
    String target = newName(newName, "new topic name");
    if (target.equals(source)) {
      throw Problem.badRequest("The new name is the topic's current name; enter another name.");
    }
    return admin(clusterId, source, (admin, deadline) -> {
      refuseInternal(TopicErrors.describe(admin, source, deadline), "delete or rename it");
      TopicSummary created;
      try {
        created = createLike(admin, deadline, source, target);
      } catch (Problem e) {
        if (e.status() == 404) {
          throw e;
        }
        throw new Problem(e.status(), e.getMessage() + " “" + source + "” was not renamed and is unchanged.",
            e.reason());
      }
      return then.apply(admin, deadline, target, created);
    });
  }

  /** A name for a topic Nerio is to make: valid as given, and not one kept for Kafka's own topics. */
  private static String newName(String name, String what) {
    String checked = TopicNames.require(name, what);
    if (TopicNames.isReserved(checked)) {
      throw Problem.badRequest("“" + checked + "” begins with “__”, which Kafka keeps for its internal topics;"
          + " Nerio would then protect the new topic as one of them. Choose a name without “__” at the start.");
    }
    return checked;
  }

  private static void requireWithinBound(int partitions) {
    if (partitions > MAX_PARTITIONS) {
      throw Problem.badRequest("Nerio gives a topic at most " + String.format(Locale.ROOT, "%,d", MAX_PARTITIONS)
          + " partitions, not " + String.format(Locale.ROOT, "%,d", partitions) + ". Enter a smaller total.");
    }
  }

  /** A valid path name that is kept for Kafka's own topics is refused before anything is sent. */
  private static void refuseReserved(String topic, String doesNot) {
    if (TopicNames.isReserved(TopicNames.check(topic))) {
      throw TopicNames.internal(topic, doesNot);
    }
  }

  /** The cluster's own word on which topics are internal, for names without the “__” mark. */
  private static void refuseInternal(TopicDescription description, String doesNot) {
    if (description.isInternal()) {
      throw TopicNames.internal(description.name(), doesNot);
    }
  }

  /**
   * A failed or timed-out increase may still have added the partitions, or some of them (the controller applies
   * a large one in parts). The cluster's description says which: all of them is a success, some of them is said
   * as such with the count the topic has now, none of them is the failure as it came.
   */
  private static Exception partitionsFailed(Admin admin, String topic, int before, int asked, Exception failure) {
    int now;
    try {
      // A look of its own: the failed increase may have spent the answer's deadline.
      now = TopicErrors.describe(admin, topic, new Deadline(REQUEST_TIME)).partitions().size();
    } catch (Exception e) {
      log.warn("topic {}: adding partitions failed, and the count after it is not known", topic, e);
      return TopicErrors.translate(failure, topic);
    }
    if (now >= asked) {
      log.info("topic {}: adding partitions reported {}, but the topic has the {} asked for", topic, failure.toString(), now);
      return null;
    }
    if (now == before) {
      return TopicErrors.translate(failure, topic);
    }
    log.warn("topic {}: adding partitions ({} → {}) stopped at {}", topic, before, asked, now, failure);
    return new Problem(502, "Kafka added only some of the partitions: “" + topic + "” has " + now + " partitions"
        + " now, not the " + asked + " asked for (" + TopicErrors.detail(KafkaErrors.unwrap(failure)) + ").",
        "Partitions partly added");
  }

  private TopicSummary createLike(Admin admin, Deadline deadline, String source, String target) throws Exception {
    // Refused before anything is made: an existing target is never touched.
    if (deadline.await(admin.listTopics(deadline.limit(new ListTopicsOptions().listInternal(true))).names())
        .contains(target)) {
      throw TopicErrors.exists(target);
    }
    ConfigResource resource = new ConfigResource(ConfigResource.Type.TOPIC, source);
    KafkaFuture<Config> configFuture = admin.describeConfigs(List.of(resource),
        deadline.limit(new DescribeConfigsOptions())).values().get(resource);
    TopicDescription description = TopicErrors.describe(admin, source, deadline);
    Map<String, String> overrides = new LinkedHashMap<>();
    for (ConfigEntry entry : deadline.await(configFuture).entries()) {
      // A secret override is not readable, so it cannot be carried over.
      if (isOverride(entry) && entry.value() != null) {
        overrides.put(entry.name(), entry.value());
      }
    }
    int partitions = description.partitions().size();
    int factor = replicationFactor(description);
    createTopic(admin, deadline, new NewTopic(target, Optional.of(partitions), Optional.of((short) factor)).configs(overrides));
    return TopicSummary.made(target, false, partitions, factor);
  }

  /** Creates the topic and waits until the brokers know it, so that the next request finds it. */
  private static void createTopic(Admin admin, Deadline deadline, NewTopic topic) throws Exception {
    try {
      deadline.await(admin.createTopics(List.of(topic), deadline.limit(new CreateTopicsOptions())).all());
    } catch (Exception e) {
      throw TopicErrors.translate(e, topic.name());
    }
    awaitShown(topic.name(), look -> TopicErrors.describe(admin, topic.name(), look) != null);
  }

  /** Deletes the topic and waits until the cluster's metadata no longer lists it, so a reload does not show it. */
  static void deleteTopic(Admin admin, Deadline deadline, String topic) throws Exception {
    deadline.await(admin.deleteTopics(List.of(topic), deadline.limit(new DeleteTopicsOptions())).all());
    awaitShown(topic, look -> !look.await(admin.listTopics(look.limit(new ListTopicsOptions().listInternal(true))).names())
        .contains(topic));
  }

  /** A look at the cluster, within the wait's deadline, that tells whether it shows a change yet. */
  @FunctionalInterface
  private interface Shown {
    boolean test(Deadline look) throws Exception;
  }

  /** A call on the cluster with the answer's deadline. */
  @FunctionalInterface
  private interface TopicCall<T> {
    T apply(Admin admin, Deadline deadline) throws Exception;
  }

  /**
   * The controller has accepted a change before every broker's metadata shows it; a reload right after the
   * answer would still see the old state. Waits, within a bound, until a look shows the change.
   */
  private static void awaitShown(String topic, Shown shown) throws Exception {
    Deadline window = new Deadline(VISIBLE_WAIT);
    while (true) {
      try {
        if (shown.test(window)) {
          return;
        }
      } catch (Problem e) {
        if (e.status() != 404) {
          throw e;
        }
      }
      if (window.remaining().isZero()) {
        // accepted all the same; only slow to show
        log.info("the change to topic {} did not show within {}", topic, VISIBLE_WAIT);
        return;
      }
      Thread.sleep(50);
    }
  }

  /** Runs a call on the cluster, with Kafka's answers about {@code topic} turned into sentences naming it. */
  private <T> T admin(String clusterId, String topic, TopicCall<T> call) {
    return access.admin(clusterId, LIMIT, admin -> {
      try {
        return call.apply(admin, new Deadline(REQUEST_TIME));
      } catch (Problem e) {
        throw e;
      } catch (Exception e) {
        throw topic == null ? e : TopicErrors.translate(e, topic);
      }
    });
  }

  private static TopicSummary summary(TopicDescription d, ReplicaSizes sizes) {
    int under = 0;
    int offline = 0;
    for (TopicPartitionInfo p : d.partitions()) {
      under += p.isr().size() < p.replicas().size() ? 1 : 0;
      offline += p.leader() == null || p.leader().isEmpty() ? 1 : 0;
    }
    return new TopicSummary(d.name(), d.isInternal(), d.partitions().size(), replicationFactor(d), sizes.topicSize(d),
        under, offline, sizes.unansweredLeaders(d));
  }

  private static int replicationFactor(TopicDescription d) {
    return d.partitions().isEmpty() ? 0 : d.partitions().get(0).replicas().size();
  }

  private static boolean isOverride(ConfigEntry entry) {
    return entry.source() == ConfigEntry.ConfigSource.DYNAMIC_TOPIC_CONFIG;
  }

  private static List<Integer> ids(List<Node> nodes) {
    return nodes.stream().map(Node::id).toList();
  }

  private static Map<String, String> overrides(Map<String, String> configs) {
    Map<String, String> result = new LinkedHashMap<>();
    if (configs != null) {
      configs.forEach((key, value) -> {
        String k = ConfigChange.key(key, EXAMPLE_KEY);
        if (value == null) {
          throw Problem.badRequest("The setting “" + k + "” has no value; enter one or remove the row.");
        }
        result.put(k, value);
      });
    }
    return result;
  }
}
