package io.nerio.agent.schema;

import static io.nerio.agent.schema.TestRegistry.env;
import static io.nerio.agent.schema.TestRegistry.register;
import static io.nerio.agent.schema.TestRegistry.subject;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.sun.net.httpserver.HttpServer;
import io.nerio.agent.core.Problem;
import io.nerio.agent.connection.ConnectionSettings.RegistryAuth;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import io.nerio.agent.schema.RegistryTypes.Registered;
import io.nerio.agent.schema.RegistryTypes.SchemaText;
import io.nerio.agent.schema.RegistryTypes.SubjectVersion;
import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.io.PrintStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.time.Clock;
import java.time.Instant;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Test;

/** The registry client against the real test registry, and every way of failing it knows how to name. */
class RegistryClientTest {
  static final String PASSWORD = "pw-9d1c7e35-never-shown";
  static final String TOKEN = "tok-5b2a88f1-never-shown";
  static final String AVRO_V1 = "{\"type\":\"record\",\"name\":\"Row\",\"fields\":[{\"name\":\"id\",\"type\":\"string\"}]}";
  static final String AVRO_V2 = "{\"type\":\"record\",\"name\":\"Row\",\"fields\":[{\"name\":\"id\",\"type\":\"string\"},"
      + "{\"name\":\"n\",\"type\":\"int\",\"default\":0}]}";

  static RegistryClient client(String url) {
    return new RegistryClient(SchemaRegistry.open(url), null);
  }

  @Test
  void readsAndWritesSubjectsVersionsAndCompatibility() throws Exception {
    RegistryClient client = client(TestRegistry.url());
    String subject = subject("rows-value");
    int firstId = register(subject, null, AVRO_V1);

    Registered second = client.register(subject, new SchemaText(AVRO_V2, null, null));
    assertEquals(2, second.version());
    assertTrue(client.subjects().contains(subject));
    assertEquals(List.of(1, 2), client.versions(subject));
    SubjectVersion latest = client.version(subject, "latest");
    assertEquals(List.of(2, second.id(), AVRO_V2), List.of(latest.version(), latest.id(), latest.schema()));
    assertEquals(firstId, client.schemaById(firstId).schema().equals(AVRO_V1) ? firstId : -1);
    assertEquals(1, client.lookup(subject, new SchemaText(AVRO_V1, null, null)).version());
    assertEquals(subject, client.usages(firstId).get(0).subject());

    String global = client.compatibility(null);
    assertEquals(global, client.compatibility(subject), "a subject without its own level has the global one");
    assertEquals("FULL", client.setCompatibility(subject, "FULL"));
    assertEquals("FULL", client.compatibility(subject));

    // (The test registry keeps a soft-deleted version in the list of versions, so only the answers are checked.)
    assertEquals(1, client.deleteVersion(subject, 1));
    assertTrue(client.deleteSubject(subject).contains(2));

    Problem gone = assertThrows(Problem.class, () -> client.versions(subject));
    assertEquals(404, gone.status());
    assertEquals("Subject not found", gone.reason());
    assertEquals("The schema registry refused: subject \"" + subject + "\" not found.", gone.getMessage());
  }

  /**
   * The test registry's compatibility check always says compatible, so a refusal for incompatibility is replayed
   * from a recorded answer of a registry that checks.
   */
  @Test
  void anIncompatibleSchemaIsRefusedWithTheRegistrysOwnMessage() throws Exception {
    byte[] recorded;
    try (InputStream in = getClass().getResourceAsStream("/schema-registry/incompatible-409.json")) {
      recorded = in.readAllBytes();
    }
    HttpServer stub = stub(409, "application/vnd.schemaregistry.v1+json", recorded);
    try {
      RegistryClient client = client("http://127.0.0.1:" + stub.getAddress().getPort());
      Problem e = assertThrows(Problem.class,
          () -> client.register("orders-value", new SchemaText(AVRO_V2, null, null)));
      assertEquals(409, e.status());
      assertEquals("Incompatible schema", e.reason());
      assertTrue(e.getMessage().startsWith("The schema registry refused: Schema being registered is incompatible "
          + "with an earlier schema for subject \"orders-value\""), e.getMessage());
    } finally {
      stub.stop(0);
    }
  }

  @Test
  void eachFailureSaysWhatFailedAndNeverShowsASecret() throws Exception {
    HttpServer html = stub(200, "text/html", "<html>hello</html>".getBytes(StandardCharsets.UTF_8));
    HttpServer notFound = stub(404, "text/plain", "404 page not found".getBytes(StandardCharsets.UTF_8));
    int closed = closedPort();
    String auth = env("NERIO_SCHEMA_REGISTRY_AUTH_URL");
    String user = env("NERIO_SCHEMA_REGISTRY_USER");
    PrintStream err = System.err;
    ByteArrayOutputStream captured = new ByteArrayOutputStream();
    System.setErr(new PrintStream(captured, true, StandardCharsets.UTF_8));
    try {
      // settings, the status, a piece of the sentence
      Object[][] cases = {
          {basic("http://127.0.0.1:" + closed, user), 502, "the connection was refused"},
          {basic(TestRegistry.url().replace("http:", "https:"), user), 502, "The TLS connection to the schema registry"},
          {basic("http://127.0.0.1:" + html.getAddress().getPort(), user), 502, "did not answer as a schema registry (HTTP 200)"},
          {basic("http://127.0.0.1:" + notFound.getAddress().getPort(), user), 502, "did not answer as a schema registry (HTTP 404)"},
          {SchemaRegistry.open(auth), 401, "refused the login (401)"},
          {basic(auth, user), 403, "does not allow this to these credentials (403)"},
          {bearer(auth), 403, "does not allow this to these credentials (403)"},
      };
      for (Object[] c : cases) {
        SchemaRegistry settings = (SchemaRegistry) c[0];
        Problem e = assertThrows(Problem.class, () -> new RegistryClient(settings, null).subjects());
        assertEquals(c[1], e.status(), e.getMessage());
        assertTrue(e.getMessage().contains((String) c[2]), c[2] + " <> " + e.getMessage());
        noSecret(e.getMessage());
        noSecret(settings.toString());
      }
    } finally {
      System.setErr(err);
      html.stop(0);
      notFound.stop(0);
    }
    noSecret(captured.toString(StandardCharsets.UTF_8));
  }

  @Test
  void basicCredentialsOpenTheRegistryThatAsksForThem() {
    SchemaRegistry settings = new SchemaRegistry(env("NERIO_SCHEMA_REGISTRY_AUTH_URL"), RegistryAuth.BASIC,
        env("NERIO_SCHEMA_REGISTRY_USER"), env("NERIO_SCHEMA_REGISTRY_PASSWORD"), null, null, null);
    assertTrue(new RegistryClient(settings, null).subjects() instanceof List);
  }

  @Test
  void settingsThatCannotBeUsedAreRefusedBeforeAnyCall() {
    Object[][] cases = {
        {SchemaRegistry.open(null), "The schema registry needs a URL."},
        {SchemaRegistry.open("ftp://127.0.0.1:1"), "must start with http:// or https://"},
        {SchemaRegistry.open("http://nerio:" + PASSWORD + "@127.0.0.1:1"), "must not hold a user name or password"},
        {SchemaRegistry.open("http://127.0.0.1:1/?x=1"), "must not have a query"},
        {new SchemaRegistry("http://127.0.0.1:1", RegistryAuth.BASIC, "nerio", null, null, null, null), "needs a user name and a password"},
        {new SchemaRegistry("http://127.0.0.1:1", RegistryAuth.BEARER, null, null, " ", null, null), "needs a token"},
        {new SchemaRegistry("http://127.0.0.1:1", RegistryAuth.BEARER, null, null, TOKEN + "\r\nX-Evil: 1", null, null),
            "contain a line break"},
        {new SchemaRegistry("https://127.0.0.1:1", RegistryAuth.NONE, null, null, null, "/nonexistent/trust.p12", PASSWORD),
            "trust store /nonexistent/trust.p12 could not be read"},
    };
    for (Object[] c : cases) {
      SchemaRegistry settings = (SchemaRegistry) c[0];
      Problem e = assertThrows(Problem.class, () -> new RegistryClient(settings, null));
      assertEquals(400, e.status());
      assertTrue(e.getMessage().contains((String) c[1]), c[1] + " <> " + e.getMessage());
      noSecret(e.getMessage());
    }
  }

  /**
   * A registry that accepts connections and never answers: the first record waits for the call's bound, and the
   * records after it, whatever their ids, are answered from the remembered failure without another connection
   * until the failure is forgotten.
   */
  @Test
  void aSilentRegistryIsWaitedForOnceAndRememberedBriefly() throws Exception {
    AtomicInteger connections = new AtomicInteger();
    List<Socket> held = new ArrayList<>();
    try (ServerSocket silent = new ServerSocket(0, 50, InetAddress.getLoopbackAddress())) {
      Thread acceptor = new Thread(() -> {
        try {
          while (true) {
            Socket s = silent.accept();
            synchronized (held) {
              held.add(s);
            }
            connections.incrementAndGet();
          }
        } catch (Exception closedAtTheEnd) {
          // the test is over
        }
      });
      acceptor.setDaemon(true);
      acceptor.start();
      MutableClock clock = new MutableClock();
      SchemaCodec codec = new SchemaCodec(new SchemaCache(client("http://127.0.0.1:" + silent.getLocalPort()), clock));

      SchemaDecoding first = codec.decode(TestRegistry.framed(7, new byte[] {2}));
      assertTrue(first.error().contains("did not answer within 5 s"), first.error());
      for (int id = 8; id < 28; id++) {
        SchemaDecoding later = codec.decode(TestRegistry.framed(id, new byte[] {2}));
        assertNull(later.json());
        assertEquals(first.error(), later.error());
      }
      assertEquals(1, connections.get(), "records after the failure must not call the registry again");

      clock.now = clock.now.plusMillis(SchemaCache.FAILURE_MEMORY_MS + 1);
      codec.decode(TestRegistry.framed(30, new byte[] {2}));
      assertEquals(2, connections.get(), "the failure is forgotten after a while, and the registry tried again");
    } finally {
      synchronized (held) {
        for (Socket s : held) {
          s.close();
        }
      }
    }
  }

  @Test
  void aStoppedRegistryShowsRecordsRawWithTheReason() throws Exception {
    SchemaCodec codec = new SchemaCodec(new SchemaCache(client("http://127.0.0.1:" + closedPort())));
    SchemaDecoding d = codec.decode(TestRegistry.framed(3, new byte[] {2}));
    assertNull(d.json());
    assertNull(d.format());
    assertEquals(3, d.schemaId());
    assertTrue(d.error().startsWith("The schema registry could not be used: Could not connect to the schema registry"),
        d.error());
  }

  static final class MutableClock extends Clock {
    Instant now = Instant.parse("2024-01-01T00:00:00Z");

    @Override
    public ZoneOffset getZone() {
      return ZoneOffset.UTC;
    }

    @Override
    public Clock withZone(java.time.ZoneId zone) {
      return this;
    }

    @Override
    public Instant instant() {
      return now;
    }
  }

  static SchemaRegistry basic(String url, String user) {
    return new SchemaRegistry(url, RegistryAuth.BASIC, user, PASSWORD, null, null, null);
  }

  static SchemaRegistry bearer(String url) {
    return new SchemaRegistry(url, RegistryAuth.BEARER, null, null, TOKEN, null, null);
  }

  static void noSecret(String text) {
    for (String secret : List.of(PASSWORD, TOKEN)) {
      assertFalse(text.contains(secret), "a secret is shown: " + text);
    }
  }

  static int closedPort() throws Exception {
    try (ServerSocket s = new ServerSocket(0, 1, InetAddress.getLoopbackAddress())) {
      return s.getLocalPort();
    }
  }

  /** A local HTTP server that answers every request with one fixed answer. */
  static HttpServer stub(int status, String type, byte[] body) throws Exception {
    HttpServer server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
    server.createContext("/", exchange -> {
      exchange.getRequestBody().readAllBytes();
      exchange.getResponseHeaders().set("Content-Type", type);
      exchange.sendResponseHeaders(status, body.length);
      exchange.getResponseBody().write(body);
      exchange.close();
    });
    server.start();
    return server;
  }

}
