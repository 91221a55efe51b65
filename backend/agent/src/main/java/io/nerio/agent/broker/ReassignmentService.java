package io.nerio.agent.broker;

import io.nerio.agent.broker.PartitionMoves.CancelRequest;
import io.nerio.agent.broker.PartitionMoves.CancelResult;
import io.nerio.agent.broker.PartitionMoves.CancelResults;
import io.nerio.agent.broker.PartitionMoves.InProgress;
import io.nerio.agent.broker.PartitionMoves.Plan;
import io.nerio.agent.broker.PartitionMoves.PlanRequest;
import io.nerio.agent.broker.PartitionMoves.Reassignments;
import io.nerio.agent.broker.PartitionMoves.StartRequest;
import io.nerio.agent.broker.PartitionMoves.Target;
import io.nerio.agent.core.Problem;
import io.nerio.agent.core.DaemonThreads;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.core.Deadline;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.ReplicaSizes;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Comparator;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.AlterConfigOp;
import org.apache.kafka.clients.admin.AlterConfigsOptions;
import org.apache.kafka.clients.admin.AlterPartitionReassignmentsOptions;
import org.apache.kafka.clients.admin.Config;
import org.apache.kafka.clients.admin.ConfigEntry;
import org.apache.kafka.clients.admin.DescribeConfigsOptions;
import org.apache.kafka.clients.admin.ListPartitionReassignmentsOptions;
import org.apache.kafka.clients.admin.NewPartitionReassignment;
import org.apache.kafka.clients.admin.PartitionReassignment;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.TopicPartitionInfo;
import org.apache.kafka.common.config.ConfigResource;
import org.apache.kafka.common.errors.NoReassignmentInProgressException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * Partition reassignments: those in progress, starting and cancelling them, and a plan to empty a broker. A
 * throttled start sets Kafka's replication throttles; a watch clears them once none of the throttled moves is
 * in progress any more, whether they completed or were cancelled.
 */
public final class ReassignmentService {
  private static final Logger log = LoggerFactory.getLogger(ReassignmentService.class);
  static final Duration LIMIT = Duration.ofSeconds(30);
  private static final Duration WATCH_EVERY = Duration.ofSeconds(2);
  static final String LEADER_RATE = "leader.replication.throttled.rate";
  static final String FOLLOWER_RATE = "follower.replication.throttled.rate";
  static final String LEADER_REPLICAS = "leader.replication.throttled.replicas";
  static final String FOLLOWER_REPLICAS = "follower.replication.throttled.replicas";

  /** What a cluster's throttled moves touched, to be cleared when they have all ended. */
  private record Throttled(Set<TopicPartition> partitions, Set<String> topics, Set<Integer> brokers) {}

  private final ClusterAccess access;
  private final Map<String, Throttled> throttled = new ConcurrentHashMap<>();
  private final ScheduledExecutorService watch =
      Executors.newSingleThreadScheduledExecutor(new DaemonThreads("throttle-watch-"));

  public ReassignmentService(ClusterAccess access) {
    this.access = access;
    watch.scheduleWithFixedDelay(this::clearEnded, WATCH_EVERY.toMillis(), WATCH_EVERY.toMillis(), TimeUnit.MILLISECONDS);
  }

  public Reassignments list(String clusterId) {
    return access.admin(clusterId, LIMIT, admin -> inProgress(admin, new Deadline(LIMIT)));
  }

  private static Reassignments inProgress(Admin admin, Deadline deadline) throws Exception {
    Map<TopicPartition, PartitionReassignment> moves = deadline.await(
        admin.listPartitionReassignments(deadline.limit(new ListPartitionReassignmentsOptions())).reassignments());
    List<InProgress> list = new ArrayList<>();
    if (moves.isEmpty()) {
      return new Reassignments(list);
    }
    Set<String> topicNames = new TreeSet<>();
    moves.keySet().forEach(tp -> topicNames.add(tp.topic()));
    Map<String, TopicDescription> topics = ClusterPartitions.describe(admin, deadline, topicNames);
    Set<Integer> asked = new TreeSet<>(ReplicaSizes.leaders(topics.values()));
    moves.values().forEach(r -> asked.addAll(r.addingReplicas()));
    ReplicaSizes sizes = ReplicaSizes.ask(admin, deadline, asked).get();
    moves.forEach((tp, r) -> {
      TopicDescription topic = topics.get(tp.topic());
      Long leader = topic == null || tp.partition() >= topic.partitions().size() ? null
          : sizes.leaderSize(tp.topic(), topic.partitions().get(tp.partition()));
      Long copied = leader == null ? null : copied(sizes, tp, r.addingReplicas(), leader);
      list.add(new InProgress(tp.topic(), tp.partition(), r.replicas(), r.addingReplicas(), r.removingReplicas(),
          copied, copied == null ? null : leader * r.addingReplicas().size()));
    });
    list.sort(Comparator.comparing(InProgress::topic).thenComparingInt(InProgress::partition));
    return new Reassignments(list);
  }

  /**
   * The bytes the new replicas hold so far, each counted up to the leader's size; null when a new replica's broker
   * did not answer. A new replica its broker has not made yet holds nothing.
   */
  private static Long copied(ReplicaSizes sizes, TopicPartition tp, List<Integer> adding, long leader) {
    long copied = 0;
    for (int broker : adding) {
      if (sizes.unanswered(broker)) {
        return null;
      }
      Long size = sizes.of(tp, broker);
      copied += size == null ? 0 : Math.min(size, leader);
    }
    return copied;
  }

  /** Starts the moves and answers those in progress afterwards. */
  public Reassignments start(String clusterId, StartRequest request) {
    if (request.partitions() == null || request.partitions().isEmpty()) {
      throw Problem.badRequest("The list of partitions to move is empty; name at least one.");
    }
    if (request.throttle() != null && request.throttle() < 1) {
      throw Problem.badRequest("The throttle must be a number of bytes per second of 1 or more, or null for none.");
    }
    Map<TopicPartition, List<Integer>> targets = new LinkedHashMap<>();
    for (Target t : request.partitions()) {
      if (t == null || t.topic() == null || t.topic().isBlank()) {
        throw Problem.badRequest("A move names no topic; give each one a topic, a partition and its replicas.");
      }
      TopicPartition tp = new TopicPartition(t.topic(), BrokerIds.require(t.partition(), "partition number"));
      if (t.replicas() == null || t.replicas().isEmpty() || t.replicas().contains(null)) {
        throw Problem.badRequest("The move of partition " + tp.partition() + " of “" + tp.topic() + "” names no"
            + " brokers; give it at least one broker id.");
      }
      if (new HashSet<>(t.replicas()).size() != t.replicas().size()) {
        throw Problem.badRequest("The move of partition " + tp.partition() + " of “" + tp.topic() + "” names a"
            + " broker twice; each replica needs its own broker.");
      }
      targets.put(tp, List.copyOf(t.replicas()));
    }
    return access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(LIMIT);
      Set<Integer> running = new HashSet<>(ClusterPartitions.ids(ClusterPartitions.nodes(admin, deadline)));
      Set<String> topicNames = new TreeSet<>();
      targets.keySet().forEach(tp -> topicNames.add(tp.topic()));
      Map<String, TopicDescription> topics = ClusterPartitions.describe(admin, deadline, topicNames);
      Map<TopicPartition, List<Integer>> current = new LinkedHashMap<>();
      targets.forEach((tp, replicas) -> {
        TopicDescription topic = topics.get(tp.topic());
        if (topic == null) {
          throw Problem.notFound("There is no topic “" + tp.topic() + "” on this cluster; it may have been"
              + " deleted. Nothing was moved.");
        }
        if (tp.partition() >= topic.partitions().size()) {
          throw Problem.badRequest("“" + tp.topic() + "” has no partition " + tp.partition() + "; it has "
              + topic.partitions().size() + ". Nothing was moved.");
        }
        for (Integer id : replicas) {
          if (!running.contains(id)) {
            throw Problem.badRequest("There is no running broker " + id + " to move partition " + tp.partition()
                + " of “" + tp.topic() + "” to. Nothing was moved.");
          }
        }
        current.put(tp, ClusterPartitions.ids(topic.partitions().get(tp.partition()).replicas()));
      });

      Throttled throttles = request.throttle() == null ? null
          : throttle(admin, deadline, request.throttle(), current, targets);
      Map<TopicPartition, Optional<NewPartitionReassignment>> moves = new LinkedHashMap<>();
      targets.forEach((tp, replicas) -> moves.put(tp, Optional.of(new NewPartitionReassignment(replicas))));
      Map<TopicPartition, KafkaFuture<Void>> results =
          admin.alterPartitionReassignments(moves, deadline.limit(new AlterPartitionReassignmentsOptions())).values();
      List<String> refused = new ArrayList<>();
      for (Map.Entry<TopicPartition, KafkaFuture<Void>> e : results.entrySet()) {
        try {
          deadline.await(e.getValue());
        } catch (Exception failure) {
          if (!(failure instanceof org.apache.kafka.common.errors.ApiException)) {
            throw failure;
          }
          refused.add("partition " + e.getKey().partition() + " of “" + e.getKey().topic() + "”: "
              + BrokerService.detail(failure));
        }
      }
      if (throttles != null) {
        remember(clusterId, throttles);
      }
      log.info("started {} reassignments{}", targets.size() - refused.size(),
          request.throttle() == null ? "" : " throttled to " + request.throttle() + " B/s");
      if (!refused.isEmpty()) {
        int started = targets.size() - refused.size();
        throw Problem.badRequest("Kafka refused to move " + String.join("; ", refused) + ". "
            + (started == 0 ? "Nothing was moved." : started + " other moves were started."));
      }
      return inProgress(admin, deadline);
    });
  }

  /**
   * Kafka's replication throttles, as its own reassignment tool sets them: the rate on every broker involved,
   * and per topic the replicas that send (the current ones) and those that fetch (the new ones), added to any
   * throttled replicas the topic lists already.
   */
  private static Throttled throttle(Admin admin, Deadline deadline, long rate,
      Map<TopicPartition, List<Integer>> current, Map<TopicPartition, List<Integer>> targets) throws Exception {
    Set<Integer> brokers = new TreeSet<>();
    Map<String, Set<String>> leaders = new TreeMap<>();
    Map<String, Set<String>> followers = new TreeMap<>();
    current.forEach((tp, replicas) -> {
      brokers.addAll(replicas);
      brokers.addAll(targets.get(tp));
      replicas.forEach(id -> leaders.computeIfAbsent(tp.topic(), t -> new TreeSet<>()).add(tp.partition() + ":" + id));
      targets.get(tp).stream().filter(id -> !replicas.contains(id))
          .forEach(id -> followers.computeIfAbsent(tp.topic(), t -> new TreeSet<>()).add(tp.partition() + ":" + id));
    });
    List<ConfigResource> topicResources = leaders.keySet().stream()
        .map(t -> new ConfigResource(ConfigResource.Type.TOPIC, t)).toList();
    Map<ConfigResource, Config> existing =
        deadline.await(admin.describeConfigs(topicResources, deadline.limit(new DescribeConfigsOptions())).all());

    Map<ConfigResource, Collection<AlterConfigOp>> ops = new LinkedHashMap<>();
    for (int id : brokers) {
      ops.put(new ConfigResource(ConfigResource.Type.BROKER, Integer.toString(id)), List.of(
          set(LEADER_RATE, Long.toString(rate)), set(FOLLOWER_RATE, Long.toString(rate))));
    }
    for (ConfigResource topic : topicResources) {
      Config config = existing.get(topic);
      ops.put(topic, List.of(
          set(LEADER_REPLICAS, merged(config, LEADER_REPLICAS, leaders.getOrDefault(topic.name(), Set.of()))),
          set(FOLLOWER_REPLICAS, merged(config, FOLLOWER_REPLICAS, followers.getOrDefault(topic.name(), Set.of())))));
    }
    deadline.await(admin.incrementalAlterConfigs(ops, deadline.limit(new AlterConfigsOptions())).all());
    return new Throttled(Set.copyOf(targets.keySet()), Set.copyOf(leaders.keySet()), Set.copyOf(brokers));
  }

  /** Remembers throttled moves once started, so that the watch never sees a throttle whose moves are still to come. */
  private void remember(String clusterId, Throttled added) {
    throttled.merge(clusterId, added, (a, b) -> new Throttled(union(a.partitions(), b.partitions()),
        union(a.topics(), b.topics()), union(a.brokers(), b.brokers())));
  }

  private static <T> Set<T> union(Set<T> a, Set<T> b) {
    Set<T> all = new HashSet<>(a);
    all.addAll(b);
    return Set.copyOf(all);
  }

  private static String merged(Config config, String key, Set<String> add) {
    Set<String> all = new TreeSet<>(add);
    ConfigEntry entry = config == null ? null : config.get(key);
    if (entry != null && entry.value() != null && !entry.value().isBlank()
        && entry.source() == ConfigEntry.ConfigSource.DYNAMIC_TOPIC_CONFIG) {
      if (entry.value().strip().equals("*")) {
        return "*";
      }
      for (String pair : entry.value().split(",")) {
        all.add(pair.strip());
      }
    }
    return String.join(",", all);
  }

  private static AlterConfigOp set(String key, String value) {
    return new AlterConfigOp(new ConfigEntry(key, value), AlterConfigOp.OpType.SET);
  }

  private static AlterConfigOp delete(String key) {
    return new AlterConfigOp(new ConfigEntry(key, null), AlterConfigOp.OpType.DELETE);
  }

  public CancelResults cancel(String clusterId, CancelRequest request) {
    if (request.partitions() == null) {
      throw Problem.badRequest("The list of partitions whose moves to cancel is missing.");
    }
    Set<TopicPartition> partitions = HealthService.partitions(request.partitions());
    CancelResults answer = access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(LIMIT);
      Map<TopicPartition, Optional<NewPartitionReassignment>> cancels = new LinkedHashMap<>();
      partitions.forEach(tp -> cancels.put(tp, Optional.empty()));
      Map<TopicPartition, KafkaFuture<Void>> results =
          admin.alterPartitionReassignments(cancels, deadline.limit(new AlterPartitionReassignmentsOptions())).values();
      List<CancelResult> list = new ArrayList<>();
      for (TopicPartition tp : partitions) {
        String reason = null;
        try {
          deadline.await(results.get(tp));
        } catch (NoReassignmentInProgressException e) {
          reason = "No move of this partition is in progress.";
        } catch (org.apache.kafka.common.errors.ApiException e) {
          reason = BrokerService.detail(e) + ".";
        }
        list.add(new CancelResult(tp.topic(), tp.partition(), reason == null, reason));
      }
      log.info("cancelled {} of {} reassignments", list.stream().filter(CancelResult::cancelled).count(), list.size());
      return new CancelResults(list);
    });
    watch.execute(this::clearEnded);
    return answer;
  }

  public Plan plan(String clusterId, PlanRequest request) {
    if (request.moveOffBroker() == null) {
      throw Problem.badRequest("Name the broker to move the replicas off (moveOffBroker).");
    }
    int broker = BrokerIds.require(request.moveOffBroker(), "broker id");
    return ClusterPartitions.with(access, clusterId, LIMIT, (admin, consumer, deadline) -> {
      ClusterPartitions cluster = ClusterPartitions.read(admin, consumer, deadline);
      Map<Integer, String> racks = new TreeMap<>();
      for (Node node : cluster.nodes()) {
        racks.put(node.id(), node.hasRack() ? node.rack() : null);
      }
      Map<TopicPartition, List<Integer>> assignment = new LinkedHashMap<>();
      boolean holds = racks.containsKey(broker);
      for (Map.Entry<String, List<TopicPartitionInfo>> topic : cluster.topics().entrySet()) {
        for (TopicPartitionInfo p : topic.getValue()) {
          List<Integer> replicas = ClusterPartitions.ids(p.replicas());
          holds |= replicas.contains(broker);
          assignment.put(new TopicPartition(topic.getKey(), p.partition()), replicas);
        }
      }
      if (!holds) {
        throw Problem.notFound("There is no broker " + broker + " in this cluster, and no replica is assigned to"
            + " it. Reload the broker list.");
      }
      return new Plan(ReassignmentPlanner.moveOff(broker, racks, assignment));
    });
  }

  /** Clears the throttles of every cluster whose throttled moves have all ended; a failure is retried later. */
  private void clearEnded() {
    for (String clusterId : List.copyOf(throttled.keySet())) {
      Throttled t = throttled.get(clusterId);
      if (t == null) {
        continue;
      }
      try {
        access.admin(clusterId, LIMIT, admin -> {
          Deadline deadline = new Deadline(LIMIT);
          Map<TopicPartition, PartitionReassignment> left = deadline.await(admin.listPartitionReassignments(
              t.partitions(), deadline.limit(new ListPartitionReassignmentsOptions())).reassignments());
          if (!left.isEmpty()) {
            return null;
          }
          Map<ConfigResource, Collection<AlterConfigOp>> ops = new LinkedHashMap<>();
          t.brokers().forEach(id -> ops.put(new ConfigResource(ConfigResource.Type.BROKER, Integer.toString(id)),
              List.of(delete(LEADER_RATE), delete(FOLLOWER_RATE))));
          t.topics().forEach(topic -> ops.put(new ConfigResource(ConfigResource.Type.TOPIC, topic),
              List.of(delete(LEADER_REPLICAS), delete(FOLLOWER_REPLICAS))));
          Map<ConfigResource, KafkaFuture<Void>> cleared =
              admin.incrementalAlterConfigs(ops, deadline.limit(new AlterConfigsOptions())).values();
          for (Map.Entry<ConfigResource, KafkaFuture<Void>> e : cleared.entrySet()) {
            try {
              deadline.await(e.getValue());
            } catch (org.apache.kafka.common.errors.UnknownTopicOrPartitionException deleted) {
              // a topic deleted meanwhile has no throttle left to clear
            }
          }
          throttled.remove(clusterId, t);
          log.info("the throttled moves of cluster {} have ended; their replication throttles were cleared", clusterId);
          return null;
        });
      } catch (Problem e) {
        if (e.status() == 404) {
          throttled.remove(clusterId);
        } else {
          log.info("could not clear the replication throttles yet: {}", e.getMessage());
        }
      } catch (RuntimeException e) {
        log.warn("clearing the replication throttles failed", e);
      }
    }
  }
}
