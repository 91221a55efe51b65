package io.nerio.agent.security;

import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.core.Deadline;
import java.time.Duration;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.common.errors.AuthorizationException;
import org.apache.kafka.common.errors.SecurityDisabledException;

/**
 * The security features' way to a cluster's Admin client: one deadline per answer, and the two refusals these
 * features put into their own words, a cluster without an authorizer and a user without the right.
 */
final class SecurityAccess {
  static final Duration TIMEOUT = Duration.ofSeconds(15);
  static final String NO_AUTHORIZER = "This cluster has no authorizer, so it has no ACLs.";

  /** What the call does, for the refusal: "describe the ACLs", and the operation on the cluster it needs. */
  record Need(String action, String operation) {}

  @FunctionalInterface
  interface Work<T> {
    T apply(Admin admin, Deadline deadline) throws Exception;
  }

  private final ClusterAccess access;

  SecurityAccess(ClusterAccess access) {
    this.access = access;
  }

  <T> T admin(String clusterId, Need need, Work<T> work) {
    return access.admin(clusterId, TIMEOUT, admin -> {
      try {
        return work.apply(admin, new Deadline(TIMEOUT));
      } catch (SecurityDisabledException e) {
        throw new Problem(409, NO_AUTHORIZER, "no-authorizer", e);
      } catch (AuthorizationException e) {
        throw denied(clusterId, need, e);
      }
    });
  }

  private Problem denied(String clusterId, Need need, AuthorizationException cause) {
    ClusterAccess.Target target = access.target(clusterId);
    String user = target.connection().sasl().username();
    String who = user == null || user.isBlank() ? "The user of this connection" : "The user “" + user + "”";
    return new Problem(403, who + " may not " + need.action() + " of " + ClusterAccess.subject(target.name())
        + ": Kafka denied the " + need.operation() + " operation. Ask the cluster's administrators for that right.",
        "Not authorized", cause);
  }
}
