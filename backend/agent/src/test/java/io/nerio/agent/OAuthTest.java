package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyFactory;
import java.security.PrivateKey;
import java.security.Signature;
import java.security.spec.PKCS8EncodedKeySpec;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * OAUTHBEARER with the client-credentials login, for real: a token endpoint here issues RS256 tokens signed with
 * the key whose public half the broker's OAUTHBEARER listener trusts.
 */
class OAuthTest {
  private static final String CLIENT_ID = "nerio-client";
  private static final String CLIENT_SECRET = "client-secret-for-tests";

  private static HttpServer tokenEndpoint;
  private static final List<String> tokenRequests = new ArrayList<>();
  private static AgentProcess agent;
  private static Api api;

  @BeforeAll
  static void start() throws Exception {
    PrivateKey key = privateKey(Path.of(LocalKafka.env("NERIO_KAFKA_OAUTH_KEY")));
    tokenEndpoint = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
    tokenEndpoint.createContext("/token", exchange -> issue(exchange, key));
    tokenEndpoint.start();
    agent = AgentProcess.start(Files.createTempDirectory("nerio-oauth-"), Map.of());
    agent.awaitReady();
    api = new Api(agent);
  }

  @AfterAll
  static void stop() throws Exception {
    if (agent != null) {
      agent.close();
    }
    if (tokenEndpoint != null) {
      tokenEndpoint.stop(0);
    }
  }

  private static ObjectNode request(String secret) {
    ObjectNode request = Api.clusterRequest("OAuth", LocalKafka.env("NERIO_KAFKA_OAUTH_BOOTSTRAP"), "SASL_PLAINTEXT");
    request.put("saslMechanism", "OAUTHBEARER")
        .put("oauthTokenEndpoint", "http://127.0.0.1:" + tokenEndpoint.getAddress().getPort() + "/token")
        .put("oauthClientId", CLIENT_ID)
        .put("oauthClientSecret", secret)
        .put("oauthScope", "kafka.read");
    return request;
  }

  @Test
  void logsInWithClientCredentialsAndTheConfiguredScope() throws Exception {
    JsonNode transientTest = api.post("/api/v1/clusters/test-connection", request(CLIENT_SECRET)).json();
    assertTrue(transientTest.get("success").asBoolean(), transientTest.toString());
    assertEquals(LocalKafka.clusterId(), transientTest.get("kafkaClusterId").asText());
    synchronized (tokenRequests) {
      assertTrue(tokenRequests.stream().anyMatch(body -> body.contains("grant_type=client_credentials")
          && body.contains("scope=kafka.read")), tokenRequests.toString());
    }

    Api.Reply created = api.post("/api/v1/clusters", request(CLIENT_SECRET));
    assertEquals(201, created.status(), created.body());
    String id = created.json().get("id").asText();
    Api.Reply overview = api.get("/api/v1/clusters/" + id + "/overview");
    assertEquals(200, overview.status(), overview.body());

    // An edit that leaves the secret empty keeps it.
    ObjectNode edit = request(null);
    edit.putNull("oauthClientId");
    assertEquals(200, api.put("/api/v1/clusters/" + id, edit).status());
    assertTrue(api.post("/api/v1/clusters/" + id + "/test-connection", "{}").json().get("success").asBoolean());
  }

  @Test
  void aRefusedTokenRequestIsAFailedTestWithinSeconds() throws Exception {
    long started = System.nanoTime();
    JsonNode result = api.post("/api/v1/clusters/test-connection", request("wrong-secret")).json();
    long tookMs = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
    assertFalse(result.get("success").asBoolean(), result.toString());
    assertTrue(result.get("message").asText().contains("“OAuth”"), result.toString());
    assertTrue(tookMs < 10_000, "took " + tookMs + " ms");
  }

  @Test
  void aTokenEndpointThatNeverAnswersStillEndsTheTestInTime() throws Exception {
    // Accepts connections and says nothing: only the agent's own limit ends the wait.
    try (ServerSocket silent = new ServerSocket(0, 50, InetAddress.getLoopbackAddress())) {
      List<Socket> held = new ArrayList<>();
      Thread acceptor = new Thread(() -> {
        try {
          while (true) {
            held.add(silent.accept());
          }
        } catch (IOException closed) {
          // the test is over
        }
      });
      acceptor.setDaemon(true);
      acceptor.start();
      ObjectNode request = request(CLIENT_SECRET).put("oauthTokenEndpoint", "http://127.0.0.1:" + silent.getLocalPort() + "/token");
      long started = System.nanoTime();
      JsonNode result = api.post("/api/v1/clusters/test-connection", request).json();
      long tookMs = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
      assertFalse(result.get("success").asBoolean(), result.toString());
      assertTrue(tookMs < 11_000, "took " + tookMs + " ms");
    }
  }

  private static void issue(HttpExchange exchange, PrivateKey key) throws IOException {
    String body = new String(exchange.getRequestBody().readAllBytes(), StandardCharsets.UTF_8);
    synchronized (tokenRequests) {
      tokenRequests.add(URLDecoder.decode(body, StandardCharsets.UTF_8));
    }
    String expected = "Basic " + Base64.getEncoder().encodeToString(
        (CLIENT_ID + ":" + CLIENT_SECRET).getBytes(StandardCharsets.UTF_8));
    byte[] answer;
    int status;
    if (expected.equals(exchange.getRequestHeaders().getFirst("Authorization"))) {
      status = 200;
      answer = ("{\"access_token\":\"" + token(key) + "\",\"token_type\":\"Bearer\",\"expires_in\":3600}")
          .getBytes(StandardCharsets.UTF_8);
    } else {
      status = 401;
      answer = "{\"error\":\"invalid_client\"}".getBytes(StandardCharsets.UTF_8);
    }
    exchange.getResponseHeaders().set("Content-Type", "application/json");
    exchange.sendResponseHeaders(status, answer.length);
    exchange.getResponseBody().write(answer);
    exchange.close();
  }

  private static String token(PrivateKey key) {
    try {
      long now = System.currentTimeMillis() / 1000;
      Base64.Encoder url = Base64.getUrlEncoder().withoutPadding();
      String header = url.encodeToString(("{\"alg\":\"RS256\",\"typ\":\"JWT\",\"kid\":\""
          + LocalKafka.env("NERIO_KAFKA_OAUTH_KID") + "\"}").getBytes(StandardCharsets.UTF_8));
      String claims = url.encodeToString(("{\"sub\":\"" + CLIENT_ID + "\",\"aud\":\"" + LocalKafka.env("NERIO_KAFKA_OAUTH_AUDIENCE")
          + "\",\"scope\":\"kafka.read\",\"iat\":" + now + ",\"exp\":" + (now + 3600) + "}").getBytes(StandardCharsets.UTF_8));
      Signature signer = Signature.getInstance("SHA256withRSA");
      signer.initSign(key);
      signer.update((header + "." + claims).getBytes(StandardCharsets.US_ASCII));
      return header + "." + claims + "." + url.encodeToString(signer.sign());
    } catch (Exception e) {
      throw new IllegalStateException(e);
    }
  }

  private static PrivateKey privateKey(Path pem) throws Exception {
    String base64 = Files.readString(pem).replaceAll("-----[A-Z ]+-----", "").replaceAll("\\s", "");
    return KeyFactory.getInstance("RSA").generatePrivate(new PKCS8EncodedKeySpec(Base64.getDecoder().decode(base64)));
  }
}
