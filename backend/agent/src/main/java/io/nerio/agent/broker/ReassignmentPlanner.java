package io.nerio.agent.broker;

import io.nerio.agent.broker.PartitionMoves.Target;
import io.nerio.agent.core.Problem;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Set;
import java.util.TreeMap;
import org.apache.kafka.common.TopicPartition;

/**
 * Plans "move all replicas off broker N": each replica on N goes to the running broker that holds fewest replicas
 * so far, among those not already holding the partition, preferring one on a rack the partition's other replicas
 * do not use. The replacement takes N's place in the list, so a partition N led by preference gets its new
 * broker as preferred leader.
 */
final class ReassignmentPlanner {
  private ReassignmentPlanner() {}

  /**
   * @param racks the running brokers, each with its rack or null
   * @param assignment every partition's replicas, preferred leader first
   */
  static List<Target> moveOff(int broker, Map<Integer, String> racks, Map<TopicPartition, List<Integer>> assignment) {
    Map<Integer, Integer> load = new TreeMap<>();
    racks.keySet().stream().filter(id -> id != broker).forEach(id -> load.put(id, 0));
    assignment.values().forEach(replicas -> replicas.forEach(id -> load.computeIfPresent(id, (k, n) -> n + 1)));
    boolean hasRacks = racks.values().stream().anyMatch(Objects::nonNull);

    List<Map.Entry<TopicPartition, List<Integer>>> partitions = new ArrayList<>(assignment.entrySet());
    partitions.sort(Map.Entry.comparingByKey(Comparator.comparing(TopicPartition::topic)
        .thenComparingInt(TopicPartition::partition)));
    List<Target> plan = new ArrayList<>();
    for (Map.Entry<TopicPartition, List<Integer>> e : partitions) {
      List<Integer> replicas = e.getValue();
      if (!replicas.contains(broker)) {
        continue;
      }
      Set<String> usedRacks = new HashSet<>();
      replicas.stream().filter(id -> id != broker).forEach(id -> usedRacks.add(racks.get(id)));
      Integer chosen = load.keySet().stream()
          .filter(id -> !replicas.contains(id))
          .min(Comparator.<Integer>comparingInt(id -> hasRacks && usedRacks.contains(racks.get(id)) ? 1 : 0)
              .thenComparingInt(load::get)
              .thenComparingInt(id -> id))
          .orElse(null);
      TopicPartition tp = e.getKey();
      if (chosen == null) {
        throw Problem.badRequest("Broker " + broker + " cannot be emptied: partition " + tp.partition() + " of “"
            + tp.topic() + "” already has a replica on every other running broker. Add a broker, or lower the topic's"
            + " replication factor first.");
      }
      load.merge(chosen, 1, Integer::sum);
      List<Integer> moved = replicas.stream().map(id -> id == broker ? chosen : id).toList();
      plan.add(new Target(tp.topic(), tp.partition(), moved));
    }
    return plan;
  }
}
