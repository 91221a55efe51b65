package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** The packaged agent run as the shell runs it: {@code java -jar}, its environment, output to a log file. */
final class AgentProcess implements AutoCloseable {
  private static final Pattern READY = Pattern.compile("listening on http://127\\.0\\.0\\.1:(\\d+)");

  private final Process process;
  private final Path log;
  private int port = -1;

  private AgentProcess(Process process, Path log) {
    this.process = process;
    this.log = log;
  }

  static Path jar() {
    String jar = System.getProperty("nerio.agent.jar");
    if (jar == null || !Files.isRegularFile(Path.of(jar))) {
      fail("the agent jar is missing (" + jar + "); build it with backend/agent/build.sh");
    }
    return Path.of(jar);
  }

  static String java() {
    return ProcessHandle.current().info().command().orElse("java");
  }

  /** Starts the agent with the given state folder on a port the system picks, plus extra variables. */
  static AgentProcess start(Path stateDir, Map<String, String> env) throws IOException {
    Map<String, String> all = new HashMap<>();
    all.put("NERIO_AGENT_PORT", "0");
    all.put("NERIO_AGENT_STATE_DIR", stateDir.toString());
    all.putAll(env);
    return launch(all);
  }

  /** Starts the agent with exactly these NERIO_ variables (none inherited from the test's environment). */
  static AgentProcess launch(Map<String, String> env) throws IOException {
    Path log = Files.createTempFile("nerio-agent-", ".log");
    ProcessBuilder builder = new ProcessBuilder(java(), "-jar", jar().toString())
        .redirectErrorStream(true)
        .redirectOutput(log.toFile());
    Map<String, String> environment = builder.environment();
    environment.keySet().removeIf(key -> key.startsWith("NERIO_AGENT") || key.equals("NERIO_PARENT_PID")
        || key.equals("NERIO_EXIT_ON_STDIN_CLOSE") || key.equals("JAVA_TOOL_OPTIONS"));
    env.forEach((key, value) -> {
      if (value == null) {
        environment.remove(key);
      } else {
        environment.put(key, value);
      }
    });
    return new AgentProcess(builder.start(), log);
  }

  /** Waits for the ready line and returns the port. */
  int awaitReady() throws Exception {
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(20);
    while (System.nanoTime() < deadline) {
      Matcher m = READY.matcher(output());
      if (m.find()) {
        port = Integer.parseInt(m.group(1));
        return port;
      }
      if (!process.isAlive()) {
        fail("the agent exited with " + process.exitValue() + " before it was ready:\n" + output());
      }
      Thread.sleep(25);
    }
    fail("the agent was not ready within 20 s:\n" + output());
    return -1;
  }

  int port() {
    return port;
  }

  String base() {
    return "http://127.0.0.1:" + port;
  }

  /** Waits for the process to end and returns its exit code. */
  int awaitExit(Duration within) throws Exception {
    if (!process.waitFor(within.toMillis(), TimeUnit.MILLISECONDS)) {
      fail("the agent still runs after " + within.toMillis() + " ms:\n" + output());
    }
    return process.exitValue();
  }

  boolean alive() {
    return process.isAlive();
  }

  Process process() {
    return process;
  }

  String output() throws IOException {
    return Files.readString(log, StandardCharsets.UTF_8);
  }

  /**
   * Runs a full garbage collection inside the agent (through the JDK's jcmd), so that anything the agent holds
   * only by accident, such as an open file it no longer references, is released now rather than some day.
   */
  void collectGarbage() throws Exception {
    Path jcmd = Path.of(java()).resolveSibling("jcmd");
    Process gc = new ProcessBuilder(jcmd.toString(), Long.toString(process.pid()), "GC.run")
        .redirectErrorStream(true).start();
    String said = new String(gc.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    if (!gc.waitFor(30, TimeUnit.SECONDS) || gc.exitValue() != 0) {
      fail("jcmd GC.run failed: " + said);
    }
  }

  /** SIGKILL, as the shell stops the agent. */
  void kill() throws InterruptedException {
    process.destroyForcibly();
    process.waitFor(10, TimeUnit.SECONDS);
  }

  @Override
  public void close() throws Exception {
    kill();
    Files.deleteIfExists(log);
  }
}
