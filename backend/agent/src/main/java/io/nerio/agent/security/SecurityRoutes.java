package io.nerio.agent.security;

import io.nerio.agent.http.Exchange;
import io.nerio.agent.http.Router;
import io.nerio.agent.security.AclBodies.CreateAcls;
import io.nerio.agent.security.AclBodies.DeleteAcls;
import org.apache.kafka.common.resource.ResourceType;

/** The ACL, client-quota and SCRAM-user endpoints, and the "Access" of one topic or group. */
public final class SecurityRoutes {
  private SecurityRoutes() {}

  public static void register(Router router, AclService acls, QuotaService quotas, ScramUserService users) {
    String cluster = "/api/v1/clusters/{clusterId}";
    router
        .get(cluster + "/acls", ex -> ex.ok(acls.list(ex.path("clusterId"), filter(ex), ex.pageRequest())))
        .post(cluster + "/acls", ex -> ex.json(201, acls.create(ex.path("clusterId"), ex.body(CreateAcls.class))))
        .post(cluster + "/acls/delete", ex -> ex.ok(acls.delete(ex.path("clusterId"), ex.body(DeleteAcls.class))))
        .get(cluster + "/acls/check", ex -> ex.ok(acls.check(ex.path("clusterId"), ex.query("principal"),
            ex.query("host"), ex.query("operation"), ex.query("resourceType"), ex.query("resourceName"))))
        .get(cluster + "/topics/{topic}/acls",
            ex -> ex.ok(acls.forResource(ex.path("clusterId"), ResourceType.TOPIC, ex.path("topic"))))
        .get(cluster + "/consumer-groups/{groupId}/acls",
            ex -> ex.ok(acls.forResource(ex.path("clusterId"), ResourceType.GROUP, ex.path("groupId"))))
        .get(cluster + "/quotas", ex -> ex.ok(quotas.list(ex.path("clusterId"))))
        .put(cluster + "/quotas", ex -> ex.ok(quotas.alter(ex.path("clusterId"), ex.body(QuotaService.QuotaChange.class))))
        .get(cluster + "/scram-users", ex -> ex.ok(users.list(ex.path("clusterId"))))
        .put(cluster + "/scram-users/{user}", ex -> ex.ok(users.upsert(ex.path("clusterId"), ex.path("user"),
            ex.body(ScramUserService.Upsert.class))))
        .delete(cluster + "/scram-users/{user}", ex -> {
          users.delete(ex.path("clusterId"), ex.path("user"), ex.query("mechanism"));
          ex.noContent();
        });
  }

  private static Acl filter(Exchange ex) {
    return new Acl(ex.query("principal"), ex.query("host"), ex.query("operation"), ex.query("permission"),
        ex.query("resourceType"), ex.query("resourceName"), ex.query("patternType"));
  }
}
