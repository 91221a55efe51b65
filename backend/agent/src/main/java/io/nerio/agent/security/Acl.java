package io.nerio.agent.security;

import io.nerio.agent.core.Problem;
import java.util.Arrays;
import java.util.Comparator;
import java.util.Locale;
import java.util.Set;
import java.util.stream.Collectors;
import org.apache.kafka.common.acl.AccessControlEntry;
import org.apache.kafka.common.acl.AccessControlEntryFilter;
import org.apache.kafka.common.acl.AclBinding;
import org.apache.kafka.common.acl.AclBindingFilter;
import org.apache.kafka.common.acl.AclOperation;
import org.apache.kafka.common.acl.AclPermissionType;
import org.apache.kafka.common.resource.PatternType;
import org.apache.kafka.common.resource.ResourcePattern;
import org.apache.kafka.common.resource.ResourcePatternFilter;
import org.apache.kafka.common.resource.ResourceType;

/** One ACL binding on the wire, with Kafka's own enum names. As a filter, every field is optional. */
public record Acl(String principal, String host, String operation, String permission, String resourceType,
    String resourceName, String patternType) {

  /** Resource, then principal, then the rest: how every list of bindings is ordered. */
  static final Comparator<Acl> ORDER = Comparator.comparing(Acl::resourceType)
      .thenComparing(Acl::resourceName).thenComparing(Acl::patternType).thenComparing(Acl::principal)
      .thenComparing(Acl::host).thenComparing(Acl::operation).thenComparing(Acl::permission);

  static Acl of(AclBinding binding) {
    ResourcePattern pattern = binding.pattern();
    AccessControlEntry entry = binding.entry();
    return new Acl(entry.principal(), entry.host(), entry.operation().name(), entry.permissionType().name(),
        pattern.resourceType().name(), pattern.name(), pattern.patternType().name());
  }

  /** The binding to create; every field but host (default {@code *}) is required and must be concrete. */
  AclBinding toBinding() {
    String who = required("principal", principal);
    if (!who.contains(":")) {
      throw Problem.badRequest("The principal “" + who + "” needs a type, as in “User:" + who + "”.");
    }
    ResourceType type = parse(ResourceType.class, "resourceType", required("resourceType", resourceType),
        Set.of(ResourceType.ANY, ResourceType.UNKNOWN));
    PatternType pattern = parse(PatternType.class, "patternType", patternType == null ? "LITERAL" : patternType,
        Set.of(PatternType.ANY, PatternType.MATCH, PatternType.UNKNOWN));
    AclOperation op = parse(AclOperation.class, "operation", required("operation", operation),
        Set.of(AclOperation.ANY, AclOperation.UNKNOWN));
    AclPermissionType permit = parse(AclPermissionType.class, "permission", required("permission", permission),
        Set.of(AclPermissionType.ANY, AclPermissionType.UNKNOWN));
    String name = required("resourceName", resourceName);
    return new AclBinding(new ResourcePattern(type, name, pattern),
        new AccessControlEntry(who, host == null || host.isBlank() ? "*" : host.trim(), op, permit));
  }

  /** The filter this stands for: a missing field matches anything; patternType may be MATCH. */
  AclBindingFilter toFilter() {
    ResourceType type = resourceType == null ? ResourceType.ANY
        : parse(ResourceType.class, "resourceType", resourceType, Set.of(ResourceType.UNKNOWN));
    PatternType pattern = patternType == null ? PatternType.ANY
        : parse(PatternType.class, "patternType", patternType, Set.of(PatternType.UNKNOWN));
    AclOperation op = operation == null ? AclOperation.ANY
        : parse(AclOperation.class, "operation", operation, Set.of(AclOperation.UNKNOWN));
    AclPermissionType permit = permission == null ? AclPermissionType.ANY
        : parse(AclPermissionType.class, "permission", permission, Set.of(AclPermissionType.UNKNOWN));
    if (pattern == PatternType.MATCH && (resourceName == null || type == ResourceType.ANY)) {
      throw Problem.badRequest("The MATCH pattern type needs a resource type and a resource name to match.");
    }
    return new AclBindingFilter(new ResourcePatternFilter(type, blankToNull(resourceName), pattern),
        new AccessControlEntryFilter(blankToNull(principal), blankToNull(host), op, permit));
  }

  private static String blankToNull(String value) {
    return value == null || value.isBlank() ? null : value.trim();
  }

  private static String required(String field, String value) {
    if (value == null || value.isBlank()) {
      throw Problem.badRequest("The field “" + field + "” is required.");
    }
    return value.trim();
  }

  /** Kafka's enum of that name; a clear 400 naming the values accepted otherwise. */
  static <E extends Enum<E>> E parse(Class<E> type, String field, String value, Set<E> refused) {
    String wanted = value.trim().toUpperCase(Locale.ROOT);
    for (E constant : type.getEnumConstants()) {
      if (constant.name().equals(wanted) && !refused.contains(constant)) {
        return constant;
      }
    }
    String accepted = Arrays.stream(type.getEnumConstants()).filter(c -> !refused.contains(c)).map(Enum::name)
        .collect(Collectors.joining(", "));
    throw Problem.badRequest("“" + value + "” is not a valid " + field + "; use one of " + accepted + ".");
  }
}
