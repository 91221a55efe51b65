package io.nerio.agent;

import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.OptionalLong;
import java.util.regex.Pattern;

/** What the agent takes from its environment at start. */
public record AgentSettings(
    int port,
    OptionalLong parentPid,
    boolean exitOnStdinClose,
    Path stateDir,
    List<String> extraOrigins,
    String defaultClusterBootstrap) {

  public static final int DEFAULT_PORT = 8090;
  static final String APP_ID = "io.nerio.desktop";
  /** scheme://host[:port]: a host of letters, digits, dots and dashes (or a bracketed IPv6 address), nothing after. */
  private static final Pattern EXACT_ORIGIN =
      Pattern.compile("[A-Za-z][A-Za-z0-9+.-]*://([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+])(:[0-9]{1,5})?");

  public static AgentSettings fromEnvironment(Map<String, String> env) {
    return new AgentSettings(
        port(env.get("NERIO_AGENT_PORT")),
        parentPid(env.get("NERIO_PARENT_PID")),
        "1".equals(trim(env.get("NERIO_EXIT_ON_STDIN_CLOSE"))),
        stateDir(env),
        origins(env.get("NERIO_AGENT_ALLOWED_ORIGINS")),
        trim(env.get("NERIO_AGENT_DEFAULT_CLUSTER")));
  }

  private static int port(String raw) {
    String value = trim(raw);
    if (value == null) {
      return DEFAULT_PORT;
    }
    try {
      int port = Integer.parseInt(value);
      if (port >= 0 && port <= 65535) {
        return port; // 0 lets the system choose; the chosen port is logged
      }
    } catch (NumberFormatException ignored) {
      // reported below
    }
    throw new StartupFailure(StartupFailure.UNRECOVERABLE, "config",
        "NERIO_AGENT_PORT must be a TCP port number between 0 and 65535, not \"" + value + "\".");
  }

  private static OptionalLong parentPid(String raw) {
    String value = trim(raw);
    if (value == null) {
      return OptionalLong.empty();
    }
    try {
      long pid = Long.parseLong(value);
      if (pid > 0) {
        return OptionalLong.of(pid);
      }
    } catch (NumberFormatException ignored) {
      // reported below
    }
    throw new StartupFailure(StartupFailure.UNRECOVERABLE, "config",
        "NERIO_PARENT_PID must be a process id, not \"" + value + "\".");
  }

  private static Path stateDir(Map<String, String> env) {
    String override = trim(env.get("NERIO_AGENT_STATE_DIR"));
    try {
      if (override != null) {
        return Path.of(override).toAbsolutePath().normalize();
      }
      return defaultStateDir(env);
    } catch (InvalidPathException e) {
      throw new StartupFailure(StartupFailure.UNRECOVERABLE, "state",
          "The agent's data folder path is not valid: " + e.getMessage() + ".", e);
    }
  }

  /** The per-user data folder of the platform, with the application's identifier. */
  private static Path defaultStateDir(Map<String, String> env) {
    String home = home(env);
    String os = System.getProperty("os.name", "").toLowerCase(Locale.ROOT);
    Path base;
    if (os.contains("mac")) {
      base = Path.of(home, "Library", "Application Support");
    } else if (os.contains("win")) {
      String appData = trim(env.get("APPDATA"));
      base = appData != null ? Path.of(appData) : Path.of(home, "AppData", "Roaming");
    } else {
      String xdg = trim(env.get("XDG_DATA_HOME"));
      base = xdg != null && Path.of(xdg).isAbsolute() ? Path.of(xdg) : Path.of(home, ".local", "share");
    }
    return base.resolve(APP_ID).resolve("agent").toAbsolutePath().normalize();
  }

  /**
   * The user's home folder: $HOME as the shell, the XDG rules and the README have it, and Java's user.home (which
   * comes from the password file) only when $HOME is unset or not an absolute path.
   */
  static String home(Map<String, String> env) {
    String home = trim(env.get("HOME"));
    return home != null && Path.of(home).isAbsolute() ? home : System.getProperty("user.home");
  }

  /** Exact origins, comma-separated: a scheme, a host and maybe a port; no wildcard, path or user. */
  private static List<String> origins(String raw) {
    List<String> origins = new ArrayList<>();
    if (raw != null) {
      for (String part : raw.split(",")) {
        String origin = part.trim();
        while (origin.endsWith("/")) {
          origin = origin.substring(0, origin.length() - 1);
        }
        if (origin.isEmpty()) {
          continue;
        }
        if (!EXACT_ORIGIN.matcher(origin).matches()) {
          throw new StartupFailure(StartupFailure.UNRECOVERABLE, "config", "NERIO_AGENT_ALLOWED_ORIGINS must list exact"
              + " origins such as http://localhost:4200, separated by commas; \"" + origin + "\" is not one.");
        }
        origins.add(origin);
      }
    }
    return List.copyOf(origins);
  }

  private static String trim(String value) {
    if (value == null) {
      return null;
    }
    String trimmed = value.trim();
    return trimmed.isEmpty() ? null : trimmed;
  }
}
