package io.nerio.agent.broker;

import io.nerio.agent.broker.PartitionMoves.CancelRequest;
import io.nerio.agent.broker.PartitionMoves.ElectRequest;
import io.nerio.agent.broker.PartitionMoves.PlanRequest;
import io.nerio.agent.broker.PartitionMoves.StartRequest;
import io.nerio.agent.http.Router;
import io.nerio.agent.topic.RecordDeletion;
import java.util.LinkedHashMap;

/** The broker, health, election, reassignment and record-deletion endpoints: read the input, call, answer. */
public final class BrokerRoutes {
  private BrokerRoutes() {}

  /** A JSON object of partition numbers to offsets. */
  private static final class PartitionOffsets extends LinkedHashMap<String, Long> {}

  public static void register(Router router, BrokerService brokers, HealthService health,
      ReassignmentService reassignments, RecordDeletion records) {
    String cluster = "/api/v1/clusters/{id}";
    String config = cluster + "/brokers/{brokerId}/config";
    String moves = cluster + "/reassignments";
    router
        .get(cluster + "/brokers", ex -> ex.ok(brokers.brokers(ex.path("id"))))
        .get(config, ex -> ex.ok(brokers.config(ex.path("id"), ex.path("brokerId"))))
        .put(config, ex -> ex.ok(brokers.updateConfig(ex.path("id"), ex.path("brokerId"),
            ex.body(BrokerConfig.Update.class))))
        .get(cluster + "/health", ex -> ex.ok(health.health(ex.path("id"))))
        .post(cluster + "/elect-leaders", ex -> ex.ok(health.elect(ex.path("id"), ex.body(ElectRequest.class))))
        .get(moves, ex -> ex.ok(reassignments.list(ex.path("id"))))
        .post(moves, ex -> ex.json(202, reassignments.start(ex.path("id"), ex.body(StartRequest.class))))
        .delete(moves, ex -> ex.ok(reassignments.cancel(ex.path("id"), ex.body(CancelRequest.class))))
        .postRead(moves + "/plan", ex -> ex.ok(reassignments.plan(ex.path("id"), ex.body(PlanRequest.class))))
        .post(cluster + "/topics/{topic}/delete-records", ex -> ex.ok(records.deleteBefore(ex.path("id"),
            ex.path("topic"), ex.body(PartitionOffsets.class))));
  }
}
