package io.nerio.agent.security;

import java.util.Collection;
import java.util.Comparator;
import java.util.List;
import java.util.Optional;
import java.util.Set;
import org.apache.kafka.common.acl.AclBinding;
import org.apache.kafka.common.acl.AclOperation;
import org.apache.kafka.common.acl.AclPermissionType;
import org.apache.kafka.common.resource.PatternType;
import org.apache.kafka.common.resource.ResourcePattern;
import org.apache.kafka.common.resource.ResourceType;

/**
 * Kafka's authorizer rules (as KRaft's StandardAuthorizer applies them) over a set of bindings: a DENY that
 * matches wins; then an ALLOW that matches allows; with neither, the request is refused.
 */
final class AccessRules {
  /** ALLOW bindings for these operations allow DESCRIBE as well (a DENY for them does not deny it). */
  private static final Set<AclOperation> IMPLIES_DESCRIBE =
      Set.of(AclOperation.DESCRIBE, AclOperation.READ, AclOperation.WRITE, AclOperation.DELETE, AclOperation.ALTER);
  private static final Set<AclOperation> IMPLIES_DESCRIBE_CONFIGS =
      Set.of(AclOperation.DESCRIBE_CONFIGS, AclOperation.ALTER_CONFIGS);
  /** The most specific binding first, so that the one named as deciding is the one an administrator looks for. */
  private static final Comparator<AclBinding> SPECIFIC_FIRST = Comparator
      .comparingInt((AclBinding b) -> specificity(b.pattern()))
      .thenComparing(b -> b.entry().principal().endsWith(":*") ? 1 : 0)
      .thenComparing(b -> b.entry().host().equals("*") ? 1 : 0)
      .thenComparing(b -> Acl.of(b), Acl.ORDER);

  private AccessRules() {}

  record Decision(boolean allowed, AclBinding decidedBy) {}

  static Decision decide(Collection<AclBinding> bindings, String principal, String host, AclOperation operation,
      ResourceType type, String name) {
    List<AclBinding> applying = bindings.stream()
        .filter(b -> appliesTo(b.pattern(), type, name))
        .filter(b -> principalMatches(b.entry().principal(), principal))
        .filter(b -> b.entry().host().equals("*") || b.entry().host().equals(host))
        .sorted(SPECIFIC_FIRST)
        .toList();
    Optional<AclBinding> deny = applying.stream()
        .filter(b -> b.entry().permissionType() == AclPermissionType.DENY)
        .filter(b -> b.entry().operation() == AclOperation.ALL || b.entry().operation() == operation)
        .findFirst();
    if (deny.isPresent()) {
      return new Decision(false, deny.get());
    }
    return applying.stream()
        .filter(b -> b.entry().permissionType() == AclPermissionType.ALLOW)
        .filter(b -> allowCovers(b.entry().operation(), operation))
        .findFirst()
        .map(b -> new Decision(true, b))
        .orElse(new Decision(false, null));
  }

  /** Whether a binding's resource pattern covers the named resource: literal, the {@code *} wildcard, or a prefix. */
  static boolean appliesTo(ResourcePattern pattern, ResourceType type, String name) {
    if (pattern.resourceType() != type) {
      return false;
    }
    if (pattern.patternType() == PatternType.LITERAL) {
      return pattern.name().equals(name) || pattern.name().equals(ResourcePattern.WILDCARD_RESOURCE);
    }
    return pattern.patternType() == PatternType.PREFIXED && name.startsWith(pattern.name());
  }

  /** Why a binding that is not literally this resource's applies to it; null for an exact literal binding. */
  static String note(ResourcePattern pattern, String name) {
    if (pattern.patternType() == PatternType.PREFIXED) {
      return "Applies through the prefix “" + pattern.name() + "”.";
    }
    if (pattern.name().equals(ResourcePattern.WILDCARD_RESOURCE) && !name.equals(ResourcePattern.WILDCARD_RESOURCE)) {
      return "Applies through the wildcard “*”, to every " + pattern.resourceType().name().toLowerCase() + ".";
    }
    return null;
  }

  private static boolean principalMatches(String bound, String principal) {
    if (bound.equals(principal)) {
      return true;
    }
    int colon = bound.indexOf(':');
    return bound.endsWith(":*") && principal.startsWith(bound.substring(0, colon + 1));
  }

  private static boolean allowCovers(AclOperation bound, AclOperation wanted) {
    if (bound == AclOperation.ALL || bound == wanted) {
      return true;
    }
    return wanted == AclOperation.DESCRIBE && IMPLIES_DESCRIBE.contains(bound)
        || wanted == AclOperation.DESCRIBE_CONFIGS && IMPLIES_DESCRIBE_CONFIGS.contains(bound);
  }

  private static int specificity(ResourcePattern pattern) {
    if (pattern.patternType() == PatternType.LITERAL) {
      return pattern.name().equals(ResourcePattern.WILDCARD_RESOURCE) ? 2 : 0;
    }
    return 1;
  }
}
