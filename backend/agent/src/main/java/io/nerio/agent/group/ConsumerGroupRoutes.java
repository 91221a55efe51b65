package io.nerio.agent.group;

import io.nerio.agent.http.Router;

/** The consumer-group endpoints, and the consumers of one topic; each reads its input, calls the service and answers. */
public final class ConsumerGroupRoutes {
  private ConsumerGroupRoutes() {}

  public static void register(Router router, ConsumerGroupService groups) {
    String base = "/api/v1/clusters/{clusterId}/consumer-groups";
    router
        .get(base, ex -> ex.ok(groups.list(ex.path("clusterId"), ex.pageRequest())))
        .get(base + "/{groupId}", ex -> ex.ok(groups.get(ex.path("clusterId"), ex.path("groupId"))))
        .delete(base + "/{groupId}", ex -> {
          groups.delete(ex.path("clusterId"), ex.path("groupId"));
          ex.noContent();
        })
        .delete(base + "/{groupId}/offsets", ex -> {
          groups.deleteOffsets(ex.path("clusterId"), ex.path("groupId"), ex.query("topic"));
          ex.noContent();
        })
        .post(base + "/{groupId}/offsets/reset", ex -> ex.ok(groups.resetOffsets(ex.path("clusterId"), ex.path("groupId"),
            ex.body(ResetOffsetsRequest.class))))
        .get("/api/v1/clusters/{clusterId}/topics/{topicName}/consumer-groups",
            ex -> ex.ok(groups.forTopic(ex.path("clusterId"), ex.path("topicName"))));
  }
}
