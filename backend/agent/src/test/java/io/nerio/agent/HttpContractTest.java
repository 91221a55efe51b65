package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** Status codes, error bodies and the loopback safety rules, against the packaged agent. */
class HttpContractTest {
  private static final String TEST_ORIGIN = "http://127.0.0.1:4321";
  private static Path stateDir;
  private static AgentProcess agent;
  private static Api api;

  @BeforeAll
  static void startAgent() throws Exception {
    stateDir = Files.createTempDirectory("nerio-http-");
    agent = AgentProcess.start(stateDir, Map.of("NERIO_AGENT_ALLOWED_ORIGINS",
        TEST_ORIGIN + "/, http://other.test:1, http://localhost:4200"));
    agent.awaitReady();
    api = new Api(agent);
  }

  @AfterAll
  static void stopAgent() throws Exception {
    if (agent != null) {
      agent.close();
    }
  }

  @Test
  void healthAndInfoAnswer() throws Exception {
    Api.Reply health = api.get("/actuator/health");
    assertEquals(200, health.status());
    assertEquals("UP", health.json().get("status").asText());

    Api.Reply info = api.get("/api/v1/agent/info");
    assertEquals(200, info.status());
    assertTrue(info.json().get("notices").isArray());
    assertFalse(info.json().get("kafkaClientVersion").asText().isBlank());
  }

  static ObjectNode cluster(Consumer<ObjectNode> change) {
    ObjectNode request = Api.clusterRequest("Orders", "broker-1:9092,broker-2:9092", "PLAINTEXT");
    change.accept(request);
    return request;
  }

  static Object[][] badRequests() {
    String longName = "n".repeat(151);
    return new Object[][] {
      {"GET", "/api/v1/nothing-here", null, 404, "There is no such endpoint"},
      {"GET", "/", null, 404, "There is no such endpoint"},
      {"GET", "/api/v1/clusters/no-such-id", null, 404, "no cluster connection with the id “no-such-id”"},
      {"PUT", "/api/v1/clusters/no-such-id", cluster(c -> {}), 404, "no cluster connection"},
      {"DELETE", "/api/v1/clusters/no-such-id", null, 404, "no cluster connection"},
      {"GET", "/api/v1/clusters/no-such-id/overview", null, 404, "no cluster connection"},
      {"POST", "/api/v1/clusters/no-such-id/test-connection", "{}", 404, "no cluster connection"},
      {"PATCH", "/api/v1/clusters", "{}", 405, "does not take PATCH"},
      {"GET", "/api/v1/clusters?page=-1", null, 400, "page number"},
      {"GET", "/api/v1/clusters?size=abc", null, 400, "“size” must be a whole number"},
      {"GET", "/api/v1/clusters?size=0", null, 400, "page size"},
      {"POST", "/api/v1/clusters", "{\"name\": ", 400, "not valid JSON"},
      {"POST", "/api/v1/clusters", "[1, 2]", 400, "must be a JSON object"},
      {"POST", "/api/v1/clusters", "", 400, "needs a JSON object"},
      {"POST", "/api/v1/clusters", "null", 400, "must be a JSON object"},
      {"POST", "/api/v1/clusters/test-connection", "null", 400, "must be a JSON object"},
      {"POST", "/api/v1/clusters", "{\"name\": 12, \"bootstrapServers\": \"a:1\"}", 400, "“name” must be text"},
      {"POST", "/api/v1/clusters", "{\"name\": [\"x\"]}", 400, "“name” must be text"},
      {"POST", "/api/v1/clusters", "{\"name\": \"a\", \"color\": true}", 400, "“color” must be text"},
      {"POST", "/api/v1/clusters", cluster(c -> c.putNull("name")), 400, "Enter a name"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("name", "   ")), 400, "Enter a name"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("name", longName)), 400, "at most 150 characters"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("bootstrapServers", " ")), 400, "Enter the bootstrap servers"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("bootstrapServers", "broker-1")), 400, "“broker-1” is not a valid bootstrap server"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("bootstrapServers", "a:1,b:70000")), 400, "“b:70000” is not a valid"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("securityProtocol", "TLS")), 400, "security protocol must be"},
      {"POST", "/api/v1/clusters", cluster(c -> c.putNull("securityProtocol")), 400, "security protocol must be"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("securityProtocol", "SASL_SSL").put("saslMechanism", "GSSAPI")), 400, "SASL mechanism must be"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("securityProtocol", "SASL_PLAINTEXT").put("saslMechanism", "PLAIN").put("saslUsername", "u")), 400, "SASL username and password"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("securityProtocol", "SASL_PLAINTEXT").put("saslMechanism", "OAUTHBEARER").put("oauthTokenEndpoint", "ftp://idp/token").put("oauthClientId", "c").put("oauthClientSecret", "s")), 400, "http:// or https:// URL"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("securityProtocol", "SASL_PLAINTEXT").put("saslMechanism", "OAUTHBEARER").put("oauthTokenEndpoint", "https://idp/token,https://evil/")), 400, "http:// or https:// URL"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("securityProtocol", "SASL_PLAINTEXT").put("saslMechanism", "OAUTHBEARER").put("oauthTokenEndpoint", "https://idp/token").put("oauthClientId", "c")), 400, "client ID and client secret"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("securityProtocol", "SSL").put("sslKeystoreLocation", "/k.p12")), 400, "password of the key store"},
      {"POST", "/api/v1/clusters", cluster(c -> c.put("color", "url(https://tracker.test/x)")), 400, "CSS colour"},
      {"POST", "/api/v1/clusters/test-connection", cluster(c -> c.putNull("bootstrapServers")), 400, "Enter the bootstrap servers"},
    };
  }

  @ParameterizedTest(name = "{0} {1} -> {3}")
  @MethodSource("badRequests")
  void refusesWithAnErrorBody(String method, String path, Object body, int status, String messagePart) throws Exception {
    int before = api.clusterCount();
    Api.Reply reply = api.send(method, path, body, Map.of());
    assertEquals(status, reply.status(), reply.body());
    assertTrue(reply.header("Content-Type").startsWith("application/json"), reply.header("Content-Type"));
    JsonNode error = reply.json();
    assertTrue(error.get("message").asText().contains(messagePart), error.toString());
    assertFalse(error.get("error").asText().isBlank(), error.toString());
    assertFalse(reply.body().contains("Exception"), "no stack trace or class names: " + reply.body());
    assertEquals(before, api.clusterCount(), "a refused request changes nothing");
    if (status == 405) {
      assertEquals("GET, POST", reply.header("Allow"));
    }
  }

  @Test
  void headRequestsAreAnsweredWithoutABody() throws Exception {
    Api.Reply head = api.send("HEAD", "/api/v1/clusters", null, Map.of());
    assertEquals(405, head.status());
    assertEquals("GET, POST", head.header("Allow"));
    assertEquals("", head.body());
    assertFalse(agent.output().contains("WARNING"), agent.output());
  }

  @Test
  void nameOfExactly150CharactersIsAccepted() throws Exception {
    Api.Reply created = api.post("/api/v1/clusters", cluster(c -> c.put("name", "x".repeat(150))));
    assertEquals(201, created.status(), created.body());
    assertEquals(150, created.json().get("name").asText().length());
    assertEquals(204, api.delete("/api/v1/clusters/" + created.json().get("id").asText()).status());
  }

  @ParameterizedTest
  @ValueSource(strings = {"nerio://localhost", "http://localhost:4200", TEST_ORIGIN})
  void allowedOriginsGetCorsAnswers(String origin) throws Exception {
    Api.Reply reply = api.send("GET", "/api/v1/clusters", null, Map.of("Origin", origin));
    assertEquals(200, reply.status());
    assertEquals(origin, reply.header("Access-Control-Allow-Origin"));
    assertEquals("Origin", reply.header("Vary"));

    Api.Reply preflight = api.send("OPTIONS", "/api/v1/clusters/abc", null, Map.of("Origin", origin,
        "Access-Control-Request-Method", "PUT", "Access-Control-Request-Headers", "content-type"));
    assertEquals(204, preflight.status());
    assertEquals(origin, preflight.header("Access-Control-Allow-Origin"));
    assertTrue(preflight.header("Access-Control-Allow-Methods").contains("PUT"));
    assertTrue(preflight.header("Access-Control-Allow-Methods").contains("DELETE"));
    assertTrue(preflight.header("Access-Control-Allow-Headers").toLowerCase().contains("content-type"));

    // Errors carry the CORS header too, so the console can read their message.
    Api.Reply missing = api.send("GET", "/api/v1/clusters/nope", null, Map.of("Origin", origin));
    assertEquals(404, missing.status());
    assertEquals(origin, missing.header("Access-Control-Allow-Origin"));
  }

  @Test
  void developmentOriginsAreTrustedOnlyWhenNamed() throws Exception {
    // This class's agent names http://localhost:4200; one started without the variable trusts the shell alone.
    try (AgentProcess plain = AgentProcess.start(Files.createTempDirectory("nerio-origins-"), Map.of())) {
      plain.awaitReady();
      Api bare = new Api(plain);
      for (String origin : List.of("http://localhost:4200", "http://127.0.0.1:4200")) {
        Api.Reply refused = bare.send("GET", "/api/v1/clusters", null, Map.of("Origin", origin));
        assertEquals(403, refused.status(), origin);
        assertNull(refused.header("Access-Control-Allow-Origin"), origin);
      }
      assertEquals(200, bare.send("GET", "/api/v1/clusters", null, Map.of("Origin", "nerio://localhost")).status());
    }
    assertEquals(200, api.send("GET", "/api/v1/clusters", null, Map.of("Origin", "http://localhost:4200")).status());

    // Only exact origins: a pattern, a path or a user in the variable stops the start with a sentence.
    for (String bad : List.of("http://*.test", "*", "http://localhost:4200/app", "http://me@localhost:4200", "localhost:4200")) {
      try (AgentProcess refused = AgentProcess.start(Files.createTempDirectory("nerio-origins-"),
          Map.of("NERIO_AGENT_ALLOWED_ORIGINS", "nerio://localhost," + bad))) {
        assertEquals(12, refused.awaitExit(java.time.Duration.ofSeconds(20)), bad);
        assertTrue(refused.output().contains("NERIO_AGENT_FATAL config NERIO_AGENT_ALLOWED_ORIGINS must list exact origins"),
            bad + ": " + refused.output());
      }
    }
  }

  @ParameterizedTest
  @ValueSource(strings = {"https://evil.test", "null", "http://localhost:4201", "nerio://evil", "http://127.0.0.1:4321.evil.test",
      "http://127.0.0.1:4200"})
  void foreignOriginsAreRefusedBeforeAnythingHappens(String origin) throws Exception {
    int before = api.clusterCount();
    Api.Reply reply = api.send("POST", "/api/v1/clusters", cluster(c -> {}), Map.of("Origin", origin));
    assertEquals(403, reply.status());
    assertNull(reply.header("Access-Control-Allow-Origin"));
    assertTrue(reply.json().get("message").asText().contains("not accepted"));
    assertEquals(before, api.clusterCount());

    Api.Reply preflight = api.send("OPTIONS", "/api/v1/clusters", null,
        Map.of("Origin", origin, "Access-Control-Request-Method", "POST"));
    assertEquals(403, preflight.status());
    assertNull(preflight.header("Access-Control-Allow-Origin"));
  }

  @Test
  void hostHeaderMustNameTheAgent() throws Exception {
    int port = agent.port();
    for (String host : new String[] {"attacker.test:" + port, "attacker.test", "127.0.0.1:" + (port + 1), "localhost"}) {
      int before = api.clusterCount();
      Api.Reply reply = api.send("POST", "/api/v1/clusters", cluster(c -> {}), Map.of("Host", host));
      assertEquals(403, reply.status(), host);
      assertTrue(reply.json().get("message").asText().contains("127.0.0.1:" + port), reply.body());
      assertEquals(before, api.clusterCount(), host);
    }
    assertEquals(200, api.send("GET", "/actuator/health", null, Map.of("Host", "localhost:" + port)).status());
  }

  @Test
  void bodiesMustBeJsonAndWithinTheLimit() throws Exception {
    int before = api.clusterCount();
    String json = Api.JSON.writeValueAsString(cluster(c -> {}));

    Api.Reply text = api.send("POST", "/api/v1/clusters", json, Map.of("Content-Type", "text/plain"));
    assertEquals(415, text.status());
    Api.Reply form = api.send("POST", "/api/v1/clusters", json, Map.of("Content-Type", "application/x-www-form-urlencoded"));
    assertEquals(415, form.status());

    // Just over 1 MiB: refused whole, without a cluster being made from it.
    ObjectNode huge = cluster(c -> c.put("description", "d".repeat(1024 * 1024)));
    Api.Reply tooLarge = api.post("/api/v1/clusters", huge);
    assertEquals(413, tooLarge.status());
    assertTrue(tooLarge.json().get("message").asText().contains("larger than the limit"));
    assertEquals(before, api.clusterCount());

    Api.Reply withCharset = api.send("POST", "/api/v1/clusters", json, Map.of("Content-Type", "application/json; charset=utf-8"));
    assertEquals(201, withCharset.status());
    assertEquals(204, api.delete("/api/v1/clusters/" + withCharset.json().get("id").asText()).status());
  }

  /** What the server itself refuses: answered with the JSON error body, never a page or an exception name. */
  static Object[][] protocolFaults() {
    String post = "POST /api/v1/clusters HTTP/1.1\r\nHost: %s\r\nContent-Type: application/json\r\n";
    return new Object[][] {
      {"bad percent-encoding in the path", "GET /api/v1/clusters/%%ZZ HTTP/1.1\r\nHost: %s\r\n\r\n", false, 400},
      {"bad percent-encoding in the query", "GET /api/v1/clusters?page=%%ZZ HTTP/1.1\r\nHost: %s\r\n\r\n", false, 400},
      {"a character not allowed in a path", "GET /a|b HTTP/1.1\r\nHost: %s\r\n\r\n", false, 404},
      {"a length that is not a number", post + "Content-Length: abc\r\n\r\n{}", false, 400},
      {"a length and chunks at once", post + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", false, 400},
      {"a chunk size that is not hex", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", false, 400},
      {"a body cut short", post + "Content-Length: 100\r\n\r\n{\"name\": \"cut\",", true, 400},
      {"a chunked body cut short", post + "Transfer-Encoding: chunked\r\n\r\n10\r\n{\"name\": \"cut\"", true, 400},
      {"a transfer encoding that does not end in chunked", post + "Transfer-Encoding: gzip\r\n\r\n", false, 400},
      {"an unsupported transfer encoding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", false, 501},
      {"an oversized header", "GET /actuator/health HTTP/1.1\r\nHost: %s\r\nX-Big: " + "b".repeat(40_000) + "\r\n\r\n", false, 431},
      {"an oversized request line", "GET /actuator/health?x=" + "a".repeat(40_000) + " HTTP/1.1\r\nHost: %s\r\n\r\n", false, 431},
      // Answered from the declared length alone: the body is never sent, and the answer must not wait for it.
      {"a declared length over the limit", post + "Content-Length: 5000000\r\n\r\n", false, 413},
    };
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("protocolFaults")
  void protocolFaultsGetJsonAnswers(String label, String request, boolean halfClose, int status) throws Exception {
    int before = api.clusterCount();
    RawHttp.Reply reply = RawHttp.exchange(agent.port(), String.format(request, "127.0.0.1:" + agent.port()), halfClose);
    assertEquals(status, reply.status(), reply.text());
    assertTrue(reply.header("Content-Type").startsWith("application/json"), reply.text());
    JsonNode error = Api.JSON.readTree(reply.body());
    assertFalse(error.get("message").asText().isBlank(), reply.text());
    assertFalse(error.get("error").asText().isBlank(), reply.text());
    assertFalse(reply.body().contains("Exception") || reply.body().contains("<"), reply.body());
    assertEquals(before, api.clusterCount());
    assertFalse(agent.output().contains("\tat "), "no stack trace in the log: " + agent.output());
  }

  /** Clients that stop half-way through a request hold a socket each, never a worker: health still answers. */
  @Test
  void stalledClientsDoNotHoldUpOthers() throws Exception {
    List<java.net.Socket> stalled = new ArrayList<>();
    try {
      for (int i = 0; i < 100; i++) {
        java.net.Socket socket = new java.net.Socket("127.0.0.1", agent.port());
        String start = i % 2 == 0
            ? "POST /api/v1/clusters HTTP/1.1\r\nHost: 127.0.0.1:" + agent.port()
                + "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"name\": \"sta"
            : "G";
        socket.getOutputStream().write(start.getBytes(StandardCharsets.US_ASCII));
        socket.getOutputStream().flush();
        stalled.add(socket);
      }
      Thread.sleep(500);
      for (int i = 0; i < 3; i++) {
        long started = System.nanoTime();
        assertEquals(200, api.get("/actuator/health").status());
        long ms = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
        assertTrue(ms < 3000, "health took " + ms + " ms beside 100 stalled clients");
      }
    } finally {
      for (java.net.Socket socket : stalled) {
        socket.close();
      }
    }
  }
}
