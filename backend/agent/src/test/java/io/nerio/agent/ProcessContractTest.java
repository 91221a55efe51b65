package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.net.InetAddress;
import java.net.ServerSocket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** What passes between the shell and the agent process: exit codes, fatal lines, stdin and parent watch. */
class ProcessContractTest {
  private static final Pattern FATAL = Pattern.compile("(?m)^NERIO_AGENT_FATAL (\\S+) (.+)$");

  @TempDir
  Path temp;

  /** The fatal line's word and sentence, checked to be the single marker line of the output. */
  private static String[] fatal(AgentProcess agent) throws Exception {
    String output = agent.output();
    Matcher m = FATAL.matcher(output);
    assertTrue(m.find(), "no fatal line in:\n" + output);
    String[] found = {m.group(1), m.group(2).trim()};
    assertTrue(!m.find(), "one fatal line only:\n" + output);
    return found;
  }

  /**
   * Started as the package test starts the installed program: HOME set to a new folder, XDG_DATA_HOME unset,
   * no data folder named. Each agent keeps its connections under its own $HOME, whatever the account's home in
   * the password file is, so two such starts with different homes run side by side.
   */
  @Test
  void theDataFolderFollowsHome() throws Exception {
    List<Path> homes = List.of(temp.resolve("home-1"), temp.resolve("home-2"));
    List<AgentProcess> agents = new java.util.ArrayList<>();
    try {
      for (Path home : homes) {
        Files.createDirectories(home);
        Map<String, String> env = new HashMap<>();
        env.put("NERIO_AGENT_PORT", "0");
        env.put("HOME", home.toString());
        env.put("XDG_DATA_HOME", null);
        env.put("NERIO_AGENT_DEFAULT_CLUSTER", "127.0.0.1:9");
        AgentProcess agent = AgentProcess.launch(env);
        agents.add(agent);
        agent.awaitReady();
      }
      for (Path home : homes) {
        Path store = home.resolve(".local/share/io.nerio.desktop/agent/clusters.json");
        assertTrue(Files.isRegularFile(store), "no store at " + store);
      }
    } finally {
      for (AgentProcess agent : agents) {
        agent.close();
      }
    }
  }

  @Test
  void portThatCannotBeBoundExitsWith10() throws Exception {
    try (ServerSocket taken = new ServerSocket(0, 1, InetAddress.getLoopbackAddress());
         AgentProcess agent = AgentProcess.start(temp.resolve("state"),
             Map.of("NERIO_AGENT_PORT", Integer.toString(taken.getLocalPort())))) {
      assertEquals(10, agent.awaitExit(Duration.ofSeconds(20)));
      String[] line = fatal(agent);
      assertEquals("port", line[0]);
      assertTrue(line[1].contains("127.0.0.1:" + taken.getLocalPort()), line[1]);
    }
  }

  @Test
  void stateFolderHeldByAnotherAgentExitsWith11() throws Exception {
    Path state = temp.resolve("state");
    try (AgentProcess first = AgentProcess.start(state, Map.of())) {
      first.awaitReady();
      // The lock must outlive the start-up code that took it, garbage collection included.
      first.collectGarbage();
      try (AgentProcess second = AgentProcess.start(state, Map.of())) {
        assertEquals(11, second.awaitExit(Duration.ofSeconds(20)));
        String[] line = fatal(second);
        assertEquals("locked", line[0]);
        assertTrue(line[1].contains(state.toString()), line[1]);
      }
      assertTrue(first.alive(), "the first agent is not disturbed");
    }
    // Once the holder is gone (killed, as the shell does), the folder is free again.
    try (AgentProcess again = AgentProcess.start(state, Map.of())) {
      again.awaitReady();
    }
  }

  @Test
  void unrecoverableStartProblemsExitWith12AndLeaveTheStoreAlone() throws Exception {
    // Store that is not JSON.
    Path corrupt = Files.createDirectories(temp.resolve("corrupt"));
    byte[] garbage = "{\"version\": 1, \"clusters\": [ {\"id\": ".getBytes(StandardCharsets.UTF_8);
    Files.write(corrupt.resolve("clusters.json"), garbage);
    // Store from a newer agent.
    Path newer = Files.createDirectories(temp.resolve("newer"));
    byte[] future = "{\"version\": 99, \"clusters\": []}".getBytes(StandardCharsets.UTF_8);
    Files.write(newer.resolve("clusters.json"), future);
    // Store with sealed secrets whose key is gone.
    Path keyless = Files.createDirectories(temp.resolve("keyless"));
    byte[] sealed = ("{\"version\":1,\"clusters\":[{\"id\":\"a\",\"name\":\"A\",\"bootstrapServers\":\"h:1\","
        + "\"securityProtocol\":\"SASL_PLAINTEXT\",\"saslMechanism\":\"PLAIN\",\"saslUsername\":\"u\","
        + "\"saslPassword\":\"v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"}]}").getBytes(StandardCharsets.UTF_8);
    Files.write(keyless.resolve("clusters.json"), sealed);
    // A file where the data folder should be.
    Path notAFolder = Files.writeString(temp.resolve("plain-file"), "x");

    Map<Path, byte[]> stores = Map.of(corrupt, garbage, newer, future, keyless, sealed);
    List<Object[]> cases = List.of(
        new Object[] {corrupt, "store", "cannot be read"},
        new Object[] {newer, "store", "format 99"},
        new Object[] {keyless, "store", "key that protects the saved passwords"},
        new Object[] {notAFolder, "state", "not a folder"});
    for (Object[] c : cases) {
      Path dir = (Path) c[0];
      try (AgentProcess agent = AgentProcess.start(dir, Map.of())) {
        assertEquals(12, agent.awaitExit(Duration.ofSeconds(20)), dir.toString());
        String[] line = fatal(agent);
        assertEquals(c[1], line[0], line[1]);
        assertTrue(line[1].contains((String) c[2]), line[1]);
      }
      if (stores.containsKey(dir)) {
        assertArrayEquals(stores.get(dir), Files.readAllBytes(dir.resolve("clusters.json")), "never overwritten");
      }
    }

    Map<String, String> badPort = new HashMap<>();
    badPort.put("NERIO_AGENT_PORT", "eighty");
    try (AgentProcess agent = AgentProcess.start(temp.resolve("ok"), badPort)) {
      assertEquals(12, agent.awaitExit(Duration.ofSeconds(20)));
      assertEquals("config", fatal(agent)[0]);
    }
  }

  @Test
  void exitsWhenStandardInputClosesOnlyWhenAskedTo() throws Exception {
    try (AgentProcess told = AgentProcess.start(temp.resolve("told"), Map.of("NERIO_EXIT_ON_STDIN_CLOSE", "1"));
         AgentProcess notTold = AgentProcess.start(temp.resolve("not-told"), Map.of())) {
      told.awaitReady();
      notTold.awaitReady();
      told.process().getOutputStream().close();
      notTold.process().getOutputStream().close();
      assertEquals(0, told.awaitExit(Duration.ofSeconds(5)));
      Thread.sleep(1000);
      assertTrue(notTold.alive(), "without NERIO_EXIT_ON_STDIN_CLOSE=1 the agent ignores its standard input");
    }
  }

  @Test
  void exitsSoonAfterItsParentIsGone() throws Exception {
    Process parent = new ProcessBuilder("sleep", "120").start();
    try (AgentProcess agent = AgentProcess.start(temp.resolve("state"),
        Map.of("NERIO_PARENT_PID", Long.toString(parent.pid())))) {
      agent.awaitReady();
      Thread.sleep(700);
      assertTrue(agent.alive(), "alive while the parent is");
      parent.destroyForcibly().waitFor();
      assertEquals(0, agent.awaitExit(Duration.ofSeconds(5)));
    } finally {
      parent.destroyForcibly();
    }
  }

  @Test
  void healthAnswersAsSoonAsThePortIsOpenAndTheDefaultClusterIsOffered() throws Exception {
    try (AgentProcess agent = AgentProcess.start(temp.resolve("state"),
        Map.of("NERIO_AGENT_DEFAULT_CLUSTER", "127.0.0.1:9"))) {
      agent.awaitReady();
      Api api = new Api(agent);
      assertEquals(200, api.get("/actuator/health").status());
      var clusters = api.get("/api/v1/clusters").json().get("content");
      assertEquals(1, clusters.size());
      assertEquals("Local Kafka", clusters.get(0).get("name").asText());
      assertEquals("127.0.0.1:9", clusters.get(0).get("bootstrapServers").asText());
    }
    // Not added again once the store has connections of its own (or after the user removed it and added others).
    try (AgentProcess agent = AgentProcess.start(temp.resolve("state"),
        Map.of("NERIO_AGENT_DEFAULT_CLUSTER", "127.0.0.1:10"))) {
      agent.awaitReady();
      assertEquals(1, new Api(agent).get("/api/v1/clusters").json().get("totalElements").asInt());
    }
  }

  @Test
  void servesTheConsolesFirstReadsToItselfOnceItsPortIsOpen() throws Exception {
    try (AgentProcess agent = AgentProcess.start(temp.resolve("state"), Map.of())) {
      agent.awaitReady();
      // No request of the test's own comes first: these are the agent's, answered as the console's would be.
      long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(20);
      String output = agent.output();
      // Health answers are logged at debug level only; the list's and the notices' lines follow them. Each is
      // answered (200), not refused by the origin check its console origin goes through.
      List<String> lines = List.of("GET /api/v1/clusters 200 ", "GET /api/v1/agent/info 200 ");
      while (!lines.stream().allMatch(output::contains) && System.nanoTime() < deadline) {
        Thread.sleep(50);
        output = agent.output();
      }
      for (String line : lines) {
        assertTrue(output.contains(line), output);
      }
    }
  }
}
