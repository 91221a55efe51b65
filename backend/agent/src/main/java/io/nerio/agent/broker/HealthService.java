package io.nerio.agent.broker;

import io.nerio.agent.broker.ClusterHealth.Counts;
import io.nerio.agent.broker.ClusterHealth.PartitionState;
import io.nerio.agent.broker.PartitionMoves.ElectRequest;
import io.nerio.agent.broker.PartitionMoves.ElectResult;
import io.nerio.agent.broker.PartitionMoves.ElectResults;
import io.nerio.agent.broker.PartitionMoves.PartitionRef;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.core.Deadline;
import io.nerio.agent.kafka.KafkaErrors;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import org.apache.kafka.clients.admin.Config;
import org.apache.kafka.clients.admin.ConfigEntry;
import org.apache.kafka.clients.admin.DescribeConfigsOptions;
import org.apache.kafka.clients.admin.ElectLeadersOptions;
import org.apache.kafka.common.ElectionType;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.TopicPartitionInfo;
import org.apache.kafka.common.config.ConfigResource;
import org.apache.kafka.common.errors.ElectionNotNeededException;
import org.apache.kafka.common.errors.EligibleLeadersNotAvailableException;
import org.apache.kafka.common.errors.UnknownTopicOrPartitionException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** The partitions at risk in a cluster, and leader elections to repair some of them. */
public final class HealthService {
  private static final Logger log = LoggerFactory.getLogger(HealthService.class);
  static final Duration LIMIT = Duration.ofSeconds(30);
  private static final String MIN_ISR = "min.insync.replicas";

  private final ClusterAccess access;

  public HealthService(ClusterAccess access) {
    this.access = access;
  }

  /**
   * One description of every partition. The topics' min.insync.replicas is read only for topics whose smallest
   * in-sync set is below the broker's default or a replica short: a topic with all replicas in sync can only be
   * under its minimum when that minimum exceeds its replication factor, which is a misconfiguration, not a risk
   * that comes and goes.
   */
  public ClusterHealth health(String clusterId) {
    return ClusterPartitions.with(access, clusterId, LIMIT, (admin, consumer, deadline) -> {
      // The brokers' default is asked for first, so that it is on its way while the partitions are read.
      List<Node> nodes = ClusterPartitions.nodes(admin, deadline);
      ConfigResource broker = nodes.isEmpty() ? null
          : new ConfigResource(ConfigResource.Type.BROKER, Integer.toString(nodes.get(0).id()));
      KafkaFuture<Config> brokerConfig = broker == null ? null
          : admin.describeConfigs(List.of(broker), deadline.limit(new DescribeConfigsOptions())).values().get(broker);
      Map<String, List<TopicPartitionInfo>> topics = ClusterPartitions.topics(consumer, deadline);
      int defaultMinIsr = brokerConfig == null ? 1 : minIsr(deadline.await(brokerConfig), 1);
      List<ConfigResource> candidates = new ArrayList<>();
      topics.forEach((name, partitions) -> {
        int fewest = partitions.stream().mapToInt(p -> p.isr().size()).min().orElse(Integer.MAX_VALUE);
        if (fewest < defaultMinIsr || partitions.stream().anyMatch(ClusterPartitions::underReplicated)) {
          candidates.add(new ConfigResource(ConfigResource.Type.TOPIC, name));
        }
      });
      Map<String, Integer> minIsr = new HashMap<>();
      if (!candidates.isEmpty()) {
        Map<ConfigResource, KafkaFuture<Config>> configs =
            admin.describeConfigs(candidates, deadline.limit(new DescribeConfigsOptions())).values();
        for (ConfigResource resource : candidates) {
          try {
            minIsr.put(resource.name(), minIsr(deadline.await(configs.get(resource)), defaultMinIsr));
          } catch (UnknownTopicOrPartitionException deleted) {
            // gone since it was described
          }
        }
      }

      List<PartitionState> under = new ArrayList<>();
      List<PartitionState> underMin = new ArrayList<>();
      List<PartitionState> offline = new ArrayList<>();
      List<PartitionState> notPreferred = new ArrayList<>();
      for (Map.Entry<String, List<TopicPartitionInfo>> topic : topics.entrySet()) {
        for (TopicPartitionInfo p : topic.getValue()) {
          PartitionState state = new PartitionState(topic.getKey(), p.partition(), ClusterPartitions.leaderId(p),
              ClusterPartitions.ids(p.replicas()), ClusterPartitions.ids(p.isr()));
          if (ClusterPartitions.underReplicated(p)) {
            under.add(state);
          }
          if (p.isr().size() < minIsr.getOrDefault(topic.getKey(), 0)) {
            underMin.add(state);
          }
          if (state.leader() < 0) {
            offline.add(state);
          } else if (!p.replicas().isEmpty() && p.replicas().get(0).id() != state.leader()) {
            notPreferred.add(state);
          }
        }
      }
      return new ClusterHealth(sorted(under), sorted(underMin), sorted(offline), sorted(notPreferred),
          new Counts(under.size(), underMin.size(), offline.size(), notPreferred.size()));
    });
  }

  private static int minIsr(Config config, int fallback) {
    ConfigEntry entry = config.get(MIN_ISR);
    try {
      return entry == null || entry.value() == null ? fallback : Integer.parseInt(entry.value());
    } catch (NumberFormatException e) {
      return fallback;
    }
  }

  private static List<PartitionState> sorted(List<PartitionState> list) {
    list.sort(Comparator.comparing(PartitionState::topic).thenComparingInt(PartitionState::partition));
    return list;
  }

  /**
   * A preferred election gives each partition back to its first replica; an unclean one may make an out-of-sync
   * replica leader and so lose records, which is why it needs the connection's name typed as confirmation.
   */
  public ElectResults elect(String clusterId, ElectRequest request) {
    ElectionType type = electionType(request.type());
    if (type == ElectionType.UNCLEAN) {
      String name = access.name(clusterId);
      if (request.confirm() == null || !request.confirm().strip().equals(name)) {
        throw Problem.badRequest("An unclean election may make a replica that is behind the leader and lose the"
            + " records it lacks. To go ahead, confirm with the connection's name “" + name + "”.");
      }
    }
    Set<TopicPartition> partitions = request.partitions() == null ? null : partitions(request.partitions());
    return access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(LIMIT);
      Map<TopicPartition, Optional<Throwable>> outcome =
          deadline.await(admin.electLeaders(type, partitions, deadline.limit(new ElectLeadersOptions())).partitions());
      List<ElectResult> results = new ArrayList<>();
      outcome.forEach((tp, failure) -> results.add(new ElectResult(tp.topic(), tp.partition(), failure.isEmpty(),
          failure.map(HealthService::reason).orElse(null))));
      results.sort(Comparator.comparing(ElectResult::topic).thenComparingInt(ElectResult::partition));
      log.info("{} leader election: {} partitions, {} elected", type, results.size(),
          results.stream().filter(ElectResult::elected).count());
      return new ElectResults(results);
    });
  }

  private static String reason(Throwable failure) {
    Throwable t = KafkaErrors.unwrap(failure);
    if (t instanceof ElectionNotNeededException) {
      return "The partition is already led by its preferred replica.";
    }
    if (t instanceof EligibleLeadersNotAvailableException) {
      return "No replica that may lead is running.";
    }
    if (t instanceof UnknownTopicOrPartitionException) {
      return "There is no such partition.";
    }
    return BrokerService.detail(t) + ".";
  }

  private static ElectionType electionType(String raw) {
    if ("PREFERRED".equals(raw)) {
      return ElectionType.PREFERRED;
    }
    if ("UNCLEAN".equals(raw)) {
      return ElectionType.UNCLEAN;
    }
    throw Problem.badRequest("The election type must be PREFERRED or UNCLEAN.");
  }

  static Set<TopicPartition> partitions(List<PartitionRef> refs) {
    Set<TopicPartition> partitions = new LinkedHashSet<>();
    for (PartitionRef ref : refs) {
      if (ref == null || ref.topic() == null || ref.topic().isBlank()) {
        throw Problem.badRequest("A partition in the list names no topic; give each one a topic and a number.");
      }
      partitions.add(new TopicPartition(ref.topic(), BrokerIds.require(ref.partition(), "partition number")));
    }
    if (partitions.isEmpty()) {
      throw Problem.badRequest("The list of partitions is empty; name at least one, or send null for all.");
    }
    return partitions;
  }
}
