package io.nerio.agent.security;

import io.nerio.agent.core.Problem;
import io.nerio.agent.core.Page;
import io.nerio.agent.core.PageRequest;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.security.AclBodies.AccessCheck;
import io.nerio.agent.security.AclBodies.AppliedAcl;
import io.nerio.agent.security.AclBodies.CreateAcls;
import io.nerio.agent.security.AclBodies.DeleteAcls;
import io.nerio.agent.security.AclBodies.DeletedAcls;
import io.nerio.agent.security.AclBodies.ResourceAccess;
import java.util.Collection;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;
import org.apache.kafka.clients.admin.CreateAclsOptions;
import org.apache.kafka.clients.admin.DeleteAclsOptions;
import org.apache.kafka.clients.admin.DeleteAclsResult;
import org.apache.kafka.clients.admin.DescribeAclsOptions;
import org.apache.kafka.common.acl.AccessControlEntryFilter;
import org.apache.kafka.common.acl.AclBinding;
import org.apache.kafka.common.acl.AclBindingFilter;
import org.apache.kafka.common.acl.AclOperation;
import org.apache.kafka.common.resource.PatternType;
import org.apache.kafka.common.resource.ResourcePatternFilter;
import org.apache.kafka.common.resource.ResourceType;

/** A cluster's ACL bindings: the filtered list, creating and deleting them, and what they allow. */
public final class AclService {
  private static final SecurityAccess.Need DESCRIBE = new SecurityAccess.Need("describe the ACLs", "DESCRIBE on the cluster");
  private static final SecurityAccess.Need ALTER = new SecurityAccess.Need("change the ACLs", "ALTER on the cluster");

  private final SecurityAccess access;

  public AclService(ClusterAccess access) {
    this.access = new SecurityAccess(access);
  }

  /** A page of the bindings that pass the filter (and, with {@code search}, name it in principal or resource). */
  public Page<Acl> list(String clusterId, Acl filter, PageRequest page) {
    AclBindingFilter kafkaFilter = filter.toFilter();
    List<Acl> all = describe(clusterId, kafkaFilter).stream().map(Acl::of)
        .filter(acl -> matchesSearch(acl, page.search()))
        .sorted(Acl.ORDER)
        .toList();
    return Page.of(all, page);
  }

  public List<Acl> create(String clusterId, CreateAcls request) {
    if (request.bindings() == null || request.bindings().isEmpty()) {
      throw Problem.badRequest("Name at least one binding to create.");
    }
    List<AclBinding> bindings = request.bindings().stream().map(Acl::toBinding).toList();
    access.admin(clusterId, ALTER, (admin, deadline) ->
        deadline.await(admin.createAcls(bindings, deadline.limit(new CreateAclsOptions())).all()));
    return bindings.stream().map(Acl::of).sorted(Acl.ORDER).toList();
  }

  /** Deletes what the filters match; a dry run answers what would go and deletes nothing. */
  public DeletedAcls delete(String clusterId, DeleteAcls request) {
    if (request.filters() == null || request.filters().isEmpty()) {
      throw Problem.badRequest("Name at least one filter of bindings to delete.");
    }
    List<AclBindingFilter> filters = request.filters().stream().map(Acl::toFilter).toList();
    boolean dryRun = Boolean.TRUE.equals(request.dryRun());
    Collection<AclBinding> gone;
    if (dryRun) {
      Set<AclBinding> union = new LinkedHashSet<>();
      for (AclBindingFilter filter : filters) {
        union.addAll(describe(clusterId, filter));
      }
      gone = union;
    } else {
      gone = access.admin(clusterId, ALTER, (admin, deadline) -> {
        DeleteAclsResult result = admin.deleteAcls(filters, deadline.limit(new DeleteAclsOptions()));
        return deadline.await(result.all());
      });
    }
    return new DeletedAcls(gone.stream().map(Acl::of).distinct().sorted(Acl.ORDER).toList(), dryRun);
  }

  /** Whether the cluster's bindings allow the principal the operation on the resource, and which binding decides. */
  public AccessCheck check(String clusterId, String principal, String host, String operation, String resourceType,
      String resourceName) {
    Acl wanted = new Acl(principal, host, operation, "ALLOW", resourceType, resourceName, "LITERAL");
    AclBinding asked = wanted.toBinding();
    AclOperation op = asked.entry().operation();
    if (op == AclOperation.ALL) {
      throw Problem.badRequest("Check one operation at a time; ALL is not a request Kafka authorizes.");
    }
    ResourceType type = asked.pattern().resourceType();
    String name = asked.pattern().name();
    String from = asked.entry().host();
    String who = asked.entry().principal();
    String request = who + " " + op.name() + " on " + type.name() + " “" + name + "”"
        + (from.equals("*") ? "" : " from " + from);
    Collection<AclBinding> applying = describe(clusterId, matching(type, name));
    AccessRules.Decision decision = AccessRules.decide(applying, who, from, op, type, name);
    String reason;
    if (decision.decidedBy() == null) {
      reason = "No binding allows " + request + ", so Kafka refuses it: the authorizer denies whatever no binding"
          + " allows (unless the principal is one of the brokers' super users, which Kafka does not disclose).";
    } else if (decision.allowed()) {
      reason = "Allowed: " + describe(decision.decidedBy()) + " allows " + request + ", and no DENY binding applies.";
    } else {
      reason = "Denied: " + describe(decision.decidedBy()) + " denies " + request + "; a DENY wins over every ALLOW.";
    }
    return new AccessCheck(decision.allowed(), decision.decidedBy() == null ? null : Acl.of(decision.decidedBy()),
        reason);
  }

  /** The bindings that apply to one topic or group, prefixed and wildcard ones with a note saying why. */
  public ResourceAccess forResource(String clusterId, ResourceType type, String name) {
    List<AppliedAcl> applied = describe(clusterId, matching(type, name)).stream()
        .map(b -> new AppliedAcl(Acl.of(b), AccessRules.note(b.pattern(), name)))
        .sorted((a, b) -> Acl.ORDER.compare(a.binding(), b.binding()))
        .toList();
    return new ResourceAccess(type.name(), name, applied);
  }

  private Collection<AclBinding> describe(String clusterId, AclBindingFilter filter) {
    return access.admin(clusterId, DESCRIBE, (admin, deadline) ->
        deadline.await(admin.describeAcls(filter, deadline.limit(new DescribeAclsOptions())).values()));
  }

  /** Every binding that applies to the resource: literal, the wildcard, and the prefixes of its name. */
  private static AclBindingFilter matching(ResourceType type, String name) {
    return new AclBindingFilter(new ResourcePatternFilter(type, name, PatternType.MATCH), AccessControlEntryFilter.ANY);
  }

  private static String describe(AclBinding binding) {
    Acl acl = Acl.of(binding);
    return "the binding " + acl.permission() + " " + acl.operation() + " on " + acl.resourceType() + " “"
        + acl.resourceName() + "” (" + acl.patternType() + ") for " + acl.principal() + " from " + acl.host();
  }

  private static boolean matchesSearch(Acl acl, String search) {
    if (search == null) {
      return true;
    }
    String needle = search.toLowerCase(Locale.ROOT);
    return acl.principal().toLowerCase(Locale.ROOT).contains(needle)
        || acl.resourceName().toLowerCase(Locale.ROOT).contains(needle);
  }
}
