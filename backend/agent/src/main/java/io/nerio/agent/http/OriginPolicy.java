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
  /** The shell's own pages and the console's development server. */
  public static final List<String> BUILT_IN = List.of("nerio://localhost", "http://localhost:4200", "http://127.0.0.1:4200");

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
