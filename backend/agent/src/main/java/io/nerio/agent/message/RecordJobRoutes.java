package io.nerio.agent.message;

import io.nerio.agent.http.Router;

/**
 * Sending a topic's records again: republish and redrive start a job (202), or answer a redrive's dry run (200);
 * the jobs can be read and cancelled.
 */
public final class RecordJobRoutes {
  private RecordJobRoutes() {}

  public static void register(Router router, RecordJobs jobs) {
    router.post("/api/v1/clusters/{clusterId}/topics/{topic}/messages/republish", ex -> {
      RepublishOrder order = RepublishOrder.of(ex.path("topic"), ex.body(RepublishRequest.class));
      if (order.dryRun()) {
        ex.ok(jobs.preview(ex.path("clusterId"), order));
      } else {
        ex.json(202, jobs.start(ex.path("clusterId"), order));
      }
    });
    String base = "/api/v1/clusters/{clusterId}/record-jobs";
    router
        .get(base, ex -> ex.ok(jobs.list(ex.path("clusterId"), ex.pageRequest())))
        .get(base + "/{job}", ex -> ex.ok(jobs.get(ex.path("clusterId"), ex.path("job"))))
        .delete(base + "/{job}", ex -> ex.ok(jobs.cancel(ex.path("clusterId"), ex.path("job"))));
  }
}
