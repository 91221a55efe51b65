package io.nerio.agent.schema;

import io.nerio.agent.http.Router;
import io.nerio.agent.schema.RegistryTypes.SchemaText;

/** A cluster's schema registry under /api/v1/clusters/{clusterId}/schema-registry. */
public final class SchemaRegistryRoutes {
  private SchemaRegistryRoutes() {}

  public static void register(Router router, SchemaRegistryService registry) {
    String base = "/api/v1/clusters/{clusterId}/schema-registry";
    String subject = base + "/subjects/{subject}";
    router
        .get(base + "/subjects", ex -> ex.ok(registry.subjects(ex.path("clusterId"), ex.pageRequest())))
        .get(subject + "/versions", ex -> ex.ok(registry.versions(ex.path("clusterId"), ex.path("subject"))))
        .post(subject + "/versions", ex -> ex.ok(registry.register(ex.path("clusterId"), ex.path("subject"),
            ex.body(SchemaText.class))))
        .get(subject + "/versions/{version}", ex -> ex.ok(registry.version(ex.path("clusterId"), ex.path("subject"),
            ex.path("version"))))
        .delete(subject, ex -> ex.ok(registry.deleteSubject(ex.path("clusterId"), ex.path("subject"))))
        .delete(subject + "/versions/{version}", ex -> ex.ok(registry.deleteVersion(ex.path("clusterId"),
            ex.path("subject"), ex.path("version"))))
        .get(base + "/config", ex -> ex.ok(registry.compatibility(ex.path("clusterId"), null)))
        .put(base + "/config", ex -> ex.ok(registry.setCompatibility(ex.path("clusterId"), null,
            ex.body(SchemaRegistryService.Compatibility.class))))
        .get(base + "/config/{subject}", ex -> ex.ok(registry.compatibility(ex.path("clusterId"), ex.path("subject"))))
        .put(base + "/config/{subject}", ex -> ex.ok(registry.setCompatibility(ex.path("clusterId"),
            ex.path("subject"), ex.body(SchemaRegistryService.Compatibility.class))));
  }
}
