package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import java.net.ServerSocket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.Set;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The saved connections on disk: whole after a kill at any moment, private, and without a secret in clear. */
class StoreTest {
  @TempDir
  Path state;

  @Test
  void storeStaysWholeWhenTheAgentIsKilledDuringSaves() throws Exception {
    Random random = new Random(42);
    Set<String> acknowledged = new HashSet<>();
    int rounds = 6;
    for (int round = 0; round < rounds; round++) {
      try (AgentProcess agent = AgentProcess.start(state, Map.of())) {
        agent.awaitReady();
        Api api = new Api(agent);
        assertAcknowledgedPresent(api, acknowledged);

        AtomicBoolean stop = new AtomicBoolean();
        List<String> acked = java.util.Collections.synchronizedList(new ArrayList<>());
        int currentRound = round;
        Thread writer = new Thread(() -> {
          int i = 0;
          String lastId = null;
          while (!stop.get()) {
            try {
              String name = "r" + currentRound + "-" + i++;
              ObjectNode request = LocalKafka.sasl("NERIO_KAFKA_SASL_PLAINTEXT_BOOTSTRAP", "SASL_PLAINTEXT", "SCRAM_SHA_256");
              request.put("name", name);
              Api.Reply created = api.post("/api/v1/clusters", request);
              if (created.status() == 201) {
                acked.add(name);
                lastId = created.json().get("id").asText();
              }
              if (lastId != null) {
                // Rewrites of the whole file, between the creates.
                request.put("description", "edited " + i).putNull("saslPassword");
                api.put("/api/v1/clusters/" + lastId, request);
              }
            } catch (Exception e) {
              return; // the agent was killed under us
            }
          }
        });
        writer.start();
        // Kill only once saves are flowing, at a random point among them: a loaded machine may take a while
        // to answer the first one.
        long flowing = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
        while (acked.isEmpty() && writer.isAlive() && System.nanoTime() < flowing) {
          Thread.sleep(20);
        }
        Thread.sleep(random.nextInt(400));
        agent.kill();
        stop.set(true);
        writer.join(10_000);
        acknowledged.addAll(acked);
      }
    }

    try (AgentProcess agent = AgentProcess.start(state, Map.of())) {
      agent.awaitReady();
      Api api = new Api(agent);
      JsonNode page = api.get("/api/v1/clusters?size=500").json();
      int count = page.get("totalElements").asInt();
      // Every answered create is on disk; at most the one in flight when each kill came may be there too.
      assertTrue(count >= acknowledged.size() && count <= acknowledged.size() + rounds,
          count + " saved for " + acknowledged.size() + " acknowledged");
      assertTrue(acknowledged.size() > rounds, "the writer got through some saves: " + acknowledged.size());
      assertAcknowledgedPresent(api, acknowledged);

      // Secrets written under fire still decrypt and work.
      String id = page.get("content").get(0).get("id").asText();
      JsonNode test = api.post("/api/v1/clusters/" + id + "/test-connection", "{}").json();
      assertTrue(test.get("success").asBoolean(), test.toString());
    }
    try (Stream<Path> files = Files.list(state)) {
      List<String> names = files.map(p -> p.getFileName().toString()).sorted().toList();
      assertEquals(List.of("agent.lock", "clusters.json", "secret.key"), names, "no temporary file left behind");
    }
  }

  private static void assertAcknowledgedPresent(Api api, Set<String> acknowledged) throws Exception {
    Set<String> names = new HashSet<>();
    api.get("/api/v1/clusters?size=500").json().get("content").forEach(c -> names.add(c.get("name").asText()));
    for (String name : acknowledged) {
      assertTrue(names.contains(name), "acknowledged cluster " + name + " is missing");
    }
  }

  @Test
  void secretsAreSealedOnDiskAndNeverLoggedOrReturned() throws Exception {
    String oauthSecret = "oauth-" + UUID.randomUUID();
    int closedPort;
    try (ServerSocket socket = new ServerSocket(0)) {
      closedPort = socket.getLocalPort();
    }
    ObjectNode scram = LocalKafka.sasl("NERIO_KAFKA_SASL_SSL_BOOTSTRAP", "SASL_SSL", "SCRAM_SHA_512");
    scram.put("sslKeystoreLocation", LocalKafka.env("NERIO_KAFKA_KEYSTORE"));
    scram.put("sslKeystorePassword", LocalKafka.env("NERIO_KAFKA_KEYSTORE_PASSWORD"));
    scram.put("sslKeyPassword", LocalKafka.env("NERIO_KAFKA_KEY_PASSWORD"));
    ObjectNode oauth = Api.clusterRequest("OAuth", LocalKafka.env("NERIO_KAFKA_SASL_PLAINTEXT_BOOTSTRAP"), "SASL_PLAINTEXT");
    oauth.put("saslMechanism", "OAUTHBEARER").put("oauthTokenEndpoint", "http://127.0.0.1:" + closedPort + "/token")
        .put("oauthClientId", "nerio").put("oauthClientSecret", oauthSecret).put("oauthScope", "kafka");
    List<String> secrets = List.of(LocalKafka.env("NERIO_KAFKA_SASL_PASSWORD"), LocalKafka.env("NERIO_KAFKA_TRUSTSTORE_PASSWORD"),
        LocalKafka.env("NERIO_KAFKA_KEYSTORE_PASSWORD"), LocalKafka.env("NERIO_KAFKA_KEY_PASSWORD"), oauthSecret);

    StringBuilder answers = new StringBuilder();
    // The Kafka client's own configuration dump is switched on, so that the log check covers it too.
    Map<String, String> verbose = Map.of("JAVA_TOOL_OPTIONS", "-Dorg.slf4j.simpleLogger.log.org.apache.kafka=info");
    String scramId;
    String oauthId;
    String firstLog;
    try (AgentProcess agent = AgentProcess.start(state, verbose)) {
      agent.awaitReady();
      Api api = new Api(agent);
      Api.Reply createdScram = api.post("/api/v1/clusters", scram);
      Api.Reply createdOauth = api.post("/api/v1/clusters", oauth);
      assertEquals(201, createdScram.status(), createdScram.body());
      assertEquals(201, createdOauth.status(), createdOauth.body());
      scramId = createdScram.json().get("id").asText();
      oauthId = createdOauth.json().get("id").asText();
      JsonNode flags = createdScram.json();
      assertTrue(flags.get("hasSaslCredentials").asBoolean() && flags.get("hasSslKeystore").asBoolean()
          && flags.get("hasSslTruststorePassword").asBoolean() && flags.get("hasSslKeyPassword").asBoolean());
      assertTrue(createdOauth.json().get("hasOauthCredentials").asBoolean());

      JsonNode scramTest = connectionTest(api, scramId);
      assertTrue(scramTest.get("success").asBoolean(), scramTest.toString());
      JsonNode oauthTest = api.post("/api/v1/clusters/" + oauthId + "/test-connection", "{}").json();
      assertFalse(oauthTest.get("success").asBoolean(), oauthTest.toString());
      Stream.of(createdScram, createdOauth, api.get("/api/v1/clusters"), api.get("/api/v1/clusters/" + scramId),
              api.get("/api/v1/clusters/" + scramId + "/overview"), api.post("/api/v1/clusters/test-connection", oauth))
          .forEach(reply -> answers.append(reply.body()).append('\n'));
      firstLog = agent.output();
    }
    assertTrue(firstLog.contains("sasl.jaas.config = [hidden]"), "the client's configuration was logged");

    Path store = state.resolve("clusters.json");
    Path key = state.resolve("secret.key");
    assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(store)));
    assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(key)));
    String stored = Files.readString(store, StandardCharsets.UTF_8);
    assertEquals(5, countOf(stored, "\"v1:"), "all five secrets are kept, sealed:\n" + stored);

    // After a restart the sealed secrets are opened with the key and work again.
    String secondLog;
    try (AgentProcess agent = AgentProcess.start(state, verbose)) {
      agent.awaitReady();
      JsonNode again = connectionTest(new Api(agent), scramId);
      assertTrue(again.get("success").asBoolean(), again.toString());
      secondLog = agent.output();
    }

    StringBuilder files = new StringBuilder();
    try (Stream<Path> all = Files.list(state)) {
      for (Path file : all.toList()) {
        files.append(new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1));
      }
    }
    for (String secret : secrets) {
      assertFalse(files.toString().contains(secret), "a secret is in the data folder in clear");
      assertFalse(firstLog.contains(secret) || secondLog.contains(secret), "a secret is in the log");
      assertFalse(answers.toString().contains(secret), "a secret is in an answer");
    }
  }

  private static int countOf(String text, String part) {
    int count = 0;
    for (int at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) {
      count++;
    }
    return count;
  }

  /**
   * A saved cluster's connection test, asked once more if the first ran out of time: a cold agent's first TLS and
   * SCRAM handshake can pass the test's 8 s on a loaded machine, and what matters here is that the secrets work.
   */
  private static JsonNode connectionTest(Api api, String clusterId) throws Exception {
    JsonNode answer = api.post("/api/v1/clusters/" + clusterId + "/test-connection", "{}").json();
    if (!answer.get("success").asBoolean() && answer.get("message").asText().contains("did not answer within")) {
      answer = api.post("/api/v1/clusters/" + clusterId + "/test-connection", "{}").json();
    }
    return answer;
  }
}
