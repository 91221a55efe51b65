package io.nerio.agent.security;

import java.util.List;

/** The ACL endpoints' request and answer bodies. */
public final class AclBodies {
  private AclBodies() {}

  public record CreateAcls(List<Acl> bindings) {}

  public record DeleteAcls(List<Acl> filters, Boolean dryRun) {}

  public record DeletedAcls(List<Acl> deleted, boolean dryRun) {}

  /** {@code decidedBy} is null when no binding applies; the reason says so. */
  public record AccessCheck(boolean allowed, Acl decidedBy, String reason) {}

  /** The bindings that apply to one topic or group; {@code note} says why one that names another applies. */
  public record ResourceAccess(String resourceType, String resourceName, List<AppliedAcl> bindings) {}

  public record AppliedAcl(Acl binding, String note) {}
}
