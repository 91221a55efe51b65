package io.nerio.agent.cluster;

import io.nerio.agent.http.Router;

/** The cluster endpoints: each one reads its input, calls the service and answers. */
public final class ClusterRoutes {
  private ClusterRoutes() {}

  public static void register(Router router, ClusterService clusters) {
    String base = "/api/v1/clusters";
    // Every write to a cluster (anything below its own path that is not a read) passes this check first.
    router.guardWrites(base + "/{id}", clusters::requireWritable);
    router
        .get(base, ex -> ex.ok(clusters.list(ex.pageRequest())))
        .post(base, ex -> ex.json(201, clusters.create(ex.body(ClusterRequest.class))))
        .post(base + "/test-connection", ex -> ex.ok(clusters.testTransient(ex.body(ClusterRequest.class))))
        .post(base + "/schema-registry/test", ex -> ex.ok(clusters.testRegistryTransient(ex.body(ClusterRequest.class))))
        .postRead(base + "/{id}/schema-registry/test", ex -> {
          ex.optionalBody(java.util.Map.class);
          ex.ok(clusters.testRegistry(ex.path("id")));
        })
        .get(base + "/{id}", ex -> ex.ok(clusters.get(ex.path("id"))))
        .put(base + "/{id}", ex -> ex.ok(clusters.update(ex.path("id"), ex.body(ClusterRequest.class))))
        .delete(base + "/{id}", ex -> {
          clusters.delete(ex.path("id"));
          ex.noContent();
        })
        .postRead(base + "/{id}/test-connection", ex -> {
          // The console sends {}; the body carries nothing, but a malformed one is still refused.
          ex.optionalBody(java.util.Map.class);
          ex.ok(clusters.testSaved(ex.path("id")));
        })
        .get(base + "/{id}/overview", ex -> ex.ok(clusters.overview(ex.path("id"))));
  }
}
