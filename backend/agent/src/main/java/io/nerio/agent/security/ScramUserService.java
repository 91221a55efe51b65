package io.nerio.agent.security;

import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.apache.kafka.clients.admin.AlterUserScramCredentialsOptions;
import org.apache.kafka.clients.admin.DescribeUserScramCredentialsOptions;
import org.apache.kafka.clients.admin.ScramCredentialInfo;
import org.apache.kafka.clients.admin.ScramMechanism;
import org.apache.kafka.clients.admin.UserScramCredentialAlteration;
import org.apache.kafka.clients.admin.UserScramCredentialDeletion;
import org.apache.kafka.clients.admin.UserScramCredentialUpsertion;
import org.apache.kafka.clients.admin.UserScramCredentialsDescription;
import org.apache.kafka.common.errors.ResourceNotFoundException;

/**
 * SCRAM users: who has credentials for which mechanism, and setting or deleting them. A password goes to Kafka
 * and nowhere else: it is not kept, logged or answered, and Kafka itself only ever answers mechanism and iterations.
 */
public final class ScramUserService {
  /** Kafka's bounds for SCRAM-SHA-256 and SCRAM-SHA-512. */
  static final int MIN_ITERATIONS = 4096;
  static final int MAX_ITERATIONS = 16384;
  static final int DEFAULT_ITERATIONS = 8192;
  private static final SecurityAccess.Need DESCRIBE =
      new SecurityAccess.Need("describe the SCRAM users", "DESCRIBE on the cluster");
  private static final SecurityAccess.Need ALTER =
      new SecurityAccess.Need("change the SCRAM users", "ALTER on the cluster");

  public record Credential(String mechanism, int iterations) {}

  public record ScramUser(String user, List<Credential> credentials) {}

  /** The body of a create or a password change; the password never appears in its text form. */
  public record Upsert(String mechanism, Integer iterations, String password) {
    @Override
    public String toString() {
      return "Upsert[" + mechanism + ", " + iterations + "]";
    }
  }

  private final SecurityAccess access;

  public ScramUserService(ClusterAccess access) {
    this.access = new SecurityAccess(access);
  }

  public List<ScramUser> list(String clusterId) {
    Map<String, UserScramCredentialsDescription> users = access.admin(clusterId, DESCRIBE, (admin, deadline) ->
        deadline.await(admin.describeUserScramCredentials(List.of(),
            deadline.limit(new DescribeUserScramCredentialsOptions())).all()));
    return users.values().stream().map(ScramUserService::user)
        .sorted(Comparator.comparing(ScramUser::user)).toList();
  }

  public ScramUser upsert(String clusterId, String user, Upsert request) {
    name(user);
    ScramMechanism mechanism = mechanism(request.mechanism() == null ? "SCRAM_SHA_512" : request.mechanism());
    int iterations = request.iterations() == null ? DEFAULT_ITERATIONS : request.iterations();
    if (iterations < MIN_ITERATIONS || iterations > MAX_ITERATIONS) {
      throw Problem.badRequest("The iterations must be between " + MIN_ITERATIONS + " and " + MAX_ITERATIONS + ".");
    }
    if (request.password() == null || request.password().isEmpty()) {
      throw Problem.badRequest("The password is required.");
    }
    alter(clusterId, List.of(new UserScramCredentialUpsertion(user, new ScramCredentialInfo(mechanism, iterations),
        request.password())));
    return describe(clusterId, user);
  }

  /** Deletes the user's credential for one mechanism, or for every mechanism it has when none is named. */
  public void delete(String clusterId, String user, String mechanismName) {
    name(user);
    List<ScramMechanism> mechanisms = mechanismName == null || mechanismName.isBlank()
        ? describe(clusterId, user).credentials().stream().map(c -> ScramMechanism.valueOf(c.mechanism())).toList()
        : List.of(mechanism(mechanismName));
    alter(clusterId, mechanisms.stream()
        .<UserScramCredentialAlteration>map(m -> new UserScramCredentialDeletion(user, m)).toList());
  }

  private ScramUser describe(String clusterId, String user) {
    return access.admin(clusterId, DESCRIBE, (admin, deadline) -> {
      try {
        return user(deadline.await(admin.describeUserScramCredentials(List.of(user),
            deadline.limit(new DescribeUserScramCredentialsOptions())).description(user)));
      } catch (ResourceNotFoundException e) {
        throw new Problem(404, "There is no SCRAM user “" + user + "” on this cluster.", "Not found", e);
      }
    });
  }

  private void alter(String clusterId, List<UserScramCredentialAlteration> alterations) {
    access.admin(clusterId, ALTER, (admin, deadline) -> deadline.await(admin.alterUserScramCredentials(alterations,
        deadline.limit(new AlterUserScramCredentialsOptions())).all()));
  }

  private static ScramUser user(UserScramCredentialsDescription description) {
    return new ScramUser(description.name(), description.credentialInfos().stream()
        .map(info -> new Credential(info.mechanism().name(), info.iterations()))
        .sorted(Comparator.comparing(Credential::mechanism)).toList());
  }

  private static void name(String user) {
    if (user == null || user.isBlank()) {
      throw Problem.badRequest("The user name is required.");
    }
  }

  private static ScramMechanism mechanism(String name) {
    return Acl.parse(ScramMechanism.class, "mechanism", name.replace('-', '_'), Set.of(ScramMechanism.UNKNOWN));
  }
}
