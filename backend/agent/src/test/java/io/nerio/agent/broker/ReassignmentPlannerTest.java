package io.nerio.agent.broker;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.broker.PartitionMoves.Target;
import io.nerio.agent.core.Problem;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.apache.kafka.common.TopicPartition;
import org.junit.jupiter.api.Test;

class ReassignmentPlannerTest {

  @SafeVarargs
  private static Map<TopicPartition, List<Integer>> assignment(List<Integer>... partitions) {
    Map<TopicPartition, List<Integer>> map = new LinkedHashMap<>();
    for (int p = 0; p < partitions.length; p++) {
      map.put(new TopicPartition("t", p), partitions[p]);
    }
    return map;
  }

  private static Map<Integer, String> racks(String... racks) {
    Map<Integer, String> map = new HashMap<>();
    for (int i = 0; i < racks.length; i++) {
      map.put(i + 1, racks[i]);
    }
    return map;
  }

  @Test
  void movesEveryReplicaOffTheBrokerInPlaceAndKeepsRacksApart() {
    record Case(String why, Map<Integer, String> racks, Map<TopicPartition, List<Integer>> assignment,
        List<List<Integer>> expected) {}
    for (Case c : List.of(
        new Case("the least loaded broker takes each replica, in the leaving broker's place",
            racks(null, null, null, null), assignment(List.of(1, 2), List.of(3, 1), List.of(2, 3), List.of(1)),
            List.of(List.of(4, 2), List.of(3, 4), List.of(2))),
        new Case("a broker on a rack the partition does not use wins over a less loaded one",
            racks("a", "a", "b", "b"), assignment(List.of(1, 3), List.of(4, 3), List.of(4, 3)),
            List.of(List.of(2, 3))),
        new Case("with no rack left free, racks give way to balance",
            racks("a", "b", "b"), assignment(List.of(1, 2), List.of(2, 3)),
            List.of(List.of(3, 2))),
        new Case("a stopped broker that still holds replicas is emptied onto the running ones",
            racks(null, null, null), assignment(List.of(5, 1), List.of(2, 5)),
            List.of(List.of(3, 1), List.of(2, 1))))) {
      int broker = c.why().startsWith("a stopped") ? 5 : 1;
      List<Target> plan = ReassignmentPlanner.moveOff(broker, c.racks(), c.assignment());
      assertEquals(c.expected(), plan.stream().map(Target::replicas).toList(), c.why());
      assertTrue(plan.stream().noneMatch(t -> t.replicas().contains(broker)), c.why());
    }
  }

  @Test
  void aPartitionOnEveryBrokerCannotBeMovedAndTheRefusalNamesIt() {
    Problem refused = assertThrows(Problem.class,
        () -> ReassignmentPlanner.moveOff(2, racks(null, null, null), assignment(List.of(1), List.of(1, 2, 3))));
    assertEquals(400, refused.status());
    assertTrue(refused.getMessage().contains("partition 1 of “t”"), refused.getMessage());
  }
}
