package io.nerio.agent.http;

import java.util.LinkedHashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;

/**
 * Who may talk to the agent. The agent listens on loopback only, but any web page in the user's browser can
 * reach loopback too: the Host header must name the agent itself (so a rebound DNS name is refused) and a
 * request that carries an Origin must come from the console.
 */
public final class OriginPolicy {
  /**
   * The shell's own pages only. A development server's origin is named in NERIO_AGENT_ALLOWED_ORIGINS by the
   * scripts that start one: built in, it would hand the API to any project served on that common port.
   */
  public static final List<String> BUILT_IN = List.of("nerio://localhost");

  private final Set<String> origins = new LinkedHashSet<>();

  public OriginPolicy(List<String> extraOrigins) {
    for (String origin : BUILT_IN) {
      origins.add(origin.toLowerCase(Locale.ROOT));
    }
    for (String origin : extraOrigins) {
      origins.add(origin.toLowerCase(Locale.ROOT));
    }
  }

  public boolean originAllowed(String origin) {
    return origins.contains(origin.trim().toLowerCase(Locale.ROOT));
  }

  public boolean hostAllowed(String host, int port) {
    if (host == null) {
      return false;
    }
    String value = host.trim().toLowerCase(Locale.ROOT);
    return value.equals("127.0.0.1:" + port) || value.equals("localhost:" + port);
  }
}
