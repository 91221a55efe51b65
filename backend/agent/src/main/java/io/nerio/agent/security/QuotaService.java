package io.nerio.agent.security;

import com.fasterxml.jackson.annotation.JsonInclude;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import io.nerio.agent.core.Deadline;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.AlterClientQuotasOptions;
import org.apache.kafka.clients.admin.DescribeClientQuotasOptions;
import org.apache.kafka.common.quota.ClientQuotaAlteration;
import org.apache.kafka.common.quota.ClientQuotaEntity;
import org.apache.kafka.common.quota.ClientQuotaFilter;
import org.apache.kafka.common.quota.ClientQuotaFilterComponent;

/** Client quotas: every entity's values, defaults included, and changing one entity. */
public final class QuotaService {
  static final String DEFAULT = "<default>";
  static final List<String> NAMES = List.of("producer_byte_rate", "consumer_byte_rate", "request_percentage",
      "controller_mutation_rate", "connection_creation_rate");
  private static final SecurityAccess.Need DESCRIBE =
      new SecurityAccess.Need("describe the client quotas", "DESCRIBE_CONFIGS on the cluster");
  private static final SecurityAccess.Need ALTER =
      new SecurityAccess.Need("change the client quotas", "ALTER_CONFIGS on the cluster");
  /** Our field names for Kafka's entity types. */
  private static final Map<String, String> ENTITY_TYPES = Map.of(
      "user", ClientQuotaEntity.USER, "clientId", ClientQuotaEntity.CLIENT_ID, "ip", ClientQuotaEntity.IP);

  /** An entity part that is absent is not part of the entity; the text "<default>" is that part's default. */
  @JsonInclude(JsonInclude.Include.NON_NULL)
  public record Entity(String user, String clientId, String ip) {}

  public record Quota(Entity entity, Map<String, Double> values) {}

  public record QuotaChange(Entity entity, Map<String, Double> set, List<String> remove) {}

  private static final Comparator<Entity> ORDER = Comparator
      .comparing(Entity::user, Comparator.nullsFirst(Comparator.<String>naturalOrder()))
      .thenComparing(Entity::clientId, Comparator.nullsFirst(Comparator.<String>naturalOrder()))
      .thenComparing(Entity::ip, Comparator.nullsFirst(Comparator.<String>naturalOrder()));

  private static final long SETTLE_POLL_MS = 50;

  private final SecurityAccess access;

  public QuotaService(ClusterAccess access) {
    this.access = new SecurityAccess(access);
  }

  public List<Quota> list(String clusterId) {
    Map<ClientQuotaEntity, Map<String, Double>> all = access.admin(clusterId, DESCRIBE, (admin, deadline) ->
        deadline.await(admin.describeClientQuotas(ClientQuotaFilter.all(),
            deadline.limit(new DescribeClientQuotasOptions())).entities()));
    List<Quota> quotas = new ArrayList<>();
    all.forEach((entity, values) -> {
      Map<String, String> parts = entity.entries();
      quotas.add(new Quota(new Entity(wire(parts, ClientQuotaEntity.USER), wire(parts, ClientQuotaEntity.CLIENT_ID),
          wire(parts, ClientQuotaEntity.IP)), new TreeMap<>(values)));
    });
    quotas.sort(Comparator.comparing(Quota::entity, ORDER));
    return quotas;
  }

  /** Sets and removes values of one entity in one request; the answer is the entity as it now stands. */
  public Quota alter(String clusterId, QuotaChange change) {
    ClientQuotaEntity entity = entity(change.entity());
    Map<String, Double> set = change.set() == null ? Map.of() : change.set();
    List<String> remove = change.remove() == null ? List.of() : change.remove();
    if (set.isEmpty() && remove.isEmpty()) {
      throw Problem.badRequest("Name at least one quota to set or remove.");
    }
    List<ClientQuotaAlteration.Op> ops = new ArrayList<>();
    set.forEach((name, value) -> {
      known(name);
      if (value == null || !(value > 0) || value.isInfinite()) {
        throw Problem.badRequest("The quota “" + name + "” must be a number above 0.");
      }
      ops.add(new ClientQuotaAlteration.Op(name, value));
    });
    for (String name : remove) {
      known(name);
      if (set.containsKey(name)) {
        throw Problem.badRequest("The quota “" + name + "” cannot be both set and removed.");
      }
      ops.add(new ClientQuotaAlteration.Op(name, null));
    }
    return access.admin(clusterId, ALTER, (admin, deadline) -> {
      Map<String, Double> expected = new TreeMap<>(current(admin, entity, deadline));
      expected.putAll(set);
      remove.forEach(expected::remove);
      deadline.await(admin.alterClientQuotas(List.of(new ClientQuotaAlteration(entity, ops)),
          deadline.limit(new AlterClientQuotasOptions())).all());
      // The broker applies the change a moment after it is accepted: answer once its description shows it.
      Map<String, Double> now = current(admin, entity, deadline);
      while (!now.equals(expected) && deadline.remaining().toMillis() > SETTLE_POLL_MS) {
        Thread.sleep(SETTLE_POLL_MS);
        now = current(admin, entity, deadline);
      }
      return new Quota(change.entity(), now);
    });
  }

  /** The values of exactly this entity (none when it has no quota). */
  private static Map<String, Double> current(Admin admin, ClientQuotaEntity entity, Deadline deadline) throws Exception {
    List<ClientQuotaFilterComponent> parts = new ArrayList<>();
    entity.entries().forEach((type, name) -> parts.add(name == null
        ? ClientQuotaFilterComponent.ofDefaultEntity(type) : ClientQuotaFilterComponent.ofEntity(type, name)));
    Map<ClientQuotaEntity, Map<String, Double>> found = deadline.await(admin.describeClientQuotas(
        ClientQuotaFilter.containsOnly(parts), deadline.limit(new DescribeClientQuotasOptions())).entities());
    return new TreeMap<>(found.getOrDefault(entity, Map.of()));
  }

  private static ClientQuotaEntity entity(Entity entity) {
    if (entity == null || entity.user() == null && entity.clientId() == null && entity.ip() == null) {
      throw Problem.badRequest("The quota's entity needs a user, a client ID or an IP address.");
    }
    if (entity.ip() != null && (entity.user() != null || entity.clientId() != null)) {
      throw Problem.badRequest("An IP address quota stands alone: it cannot be combined with a user or client ID.");
    }
    Map<String, String> parts = new HashMap<>();
    Map<String, String> given = new LinkedHashMap<>();
    given.put("user", entity.user());
    given.put("clientId", entity.clientId());
    given.put("ip", entity.ip());
    given.forEach((field, value) -> {
      if (value != null) {
        if (value.isBlank()) {
          throw Problem.badRequest("The entity's “" + field + "” is empty; leave it out or use “" + DEFAULT + "”.");
        }
        parts.put(ENTITY_TYPES.get(field), value.equals(DEFAULT) ? null : value);
      }
    });
    return new ClientQuotaEntity(parts);
  }

  private static void known(String name) {
    if (!NAMES.contains(name)) {
      throw Problem.badRequest("“" + name + "” is not a client quota; use one of " + String.join(", ", NAMES) + ".");
    }
  }

  private static String wire(Map<String, String> parts, String type) {
    if (!parts.containsKey(type)) {
      return null;
    }
    String value = parts.get(type);
    return value == null ? DEFAULT : value;
  }
}
