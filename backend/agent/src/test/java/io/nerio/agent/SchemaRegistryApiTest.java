package io.nerio.agent;

import static io.nerio.agent.schema.TestRegistry.framed;
import static io.nerio.agent.schema.TestRegistry.register;
import static io.nerio.agent.schema.TestRegistry.subject;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import com.google.protobuf.ByteString;
import com.google.protobuf.CodedOutputStream;
import com.google.protobuf.Timestamp;
import io.nerio.agent.schema.TestRegistry;
import java.io.ByteArrayOutputStream;
import java.net.ServerSocket;
import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.apache.avro.LogicalTypes;
import org.apache.avro.Schema;
import org.apache.avro.generic.GenericData;
import org.apache.avro.generic.GenericDatumWriter;
import org.apache.avro.io.BinaryEncoder;
import org.apache.avro.io.EncoderFactory;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * A cluster's schema registry through the agent's API, against the real broker and the test registry: the settings
 * and their secrets, decoded browse and live tail, produce with a schema, and the registry passed through.
 */
class SchemaRegistryApiTest {
  private static final Duration WAIT = Duration.ofSeconds(20);
  static final String READING_AVRO = """
      {"type":"record","name":"Reading","namespace":"com.acme","fields":[
        {"name":"sensor","type":"string"},
        {"name":"amount","type":"long"},
        {"name":"at","type":{"type":"long","logicalType":"timestamp-millis"}},
        {"name":"note","type":["null","string"],"default":null}]}""";
  static final String ORDER_PROTO = """
      syntax = "proto3";
      package com.acme.shop;

      import "google/protobuf/timestamp.proto";

      message Ping {
        int32 n = 1;
      }

      message Order {
        string id = 1;
        int64 qty = 2;
        google.protobuf.Timestamp at = 3;
      }
      """;
  static final String KEY_JSON_SCHEMA = """
      {"type":"object","properties":{"tenant":{"type":"string"},"n":{"type":"integer"}},"required":["tenant"]}""";

  private static Path dataDir;
  private static AgentProcess process;
  private static Api api;
  private static String clusterId;
  private static TestTopics topics;
  private static KafkaProducer<byte[], byte[]> producer;
  private static Schema reading;
  private static String readingSubject;
  private static int avroId;
  private static int protoId;
  private static int keyId;

  @BeforeAll
  static void start() throws Exception {
    dataDir = Files.createTempDirectory("nerio-registry-");
    process = AgentProcess.start(dataDir, new HashMap<>());
    process.awaitReady();
    api = new Api(process);
    ObjectNode request = Api.clusterRequest("Schemas", LocalKafka.plaintext(), "PLAINTEXT");
    request.put("schemaRegistryUrl", TestRegistry.url());
    Api.Reply created = api.post("/api/v1/clusters", request);
    assertEquals(201, created.status(), created.body());
    clusterId = created.json().get("id").asText();
    topics = new TestTopics("schema");
    producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(), "acks", "all"),
        new ByteArraySerializer(), new ByteArraySerializer());

    readingSubject = subject("readings-value");
    // The registry is shared and keeps every run's schemas: a record name of this run's own keeps the id to this subject.
    String text = READING_AVRO.replace("\"Reading\"", "\"Reading" + readingSubject.substring(readingSubject.length() - 8) + "\"");
    avroId = register(readingSubject, null, text);
    reading = new Schema.Parser().parse(text);
    protoId = register(subject("orders-value"), "PROTOBUF", ORDER_PROTO);
    keyId = register(subject("tenants-key"), "JSON", KEY_JSON_SCHEMA);
  }

  @AfterAll
  static void stop() throws Exception {
    for (AutoCloseable c : new AutoCloseable[] {producer, topics, process}) {
      if (c != null) {
        c.close();
      }
    }
  }

  // --- fixtures, written with the Avro and Protobuf libraries directly ------------------------------------------

  static byte[] avroReading(String sensor, long amount, String note) throws Exception {
    GenericData.Record r = new GenericData.Record(reading);
    r.put("sensor", sensor);
    r.put("amount", amount);
    r.put("at", 1714558530123L);
    r.put("note", note);
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    BinaryEncoder encoder = EncoderFactory.get().binaryEncoder(out, null);
    new GenericDatumWriter<>(reading).write(r, encoder);
    encoder.flush();
    return framed(avroId, out.toByteArray());
  }

  /** The second message of the file (Order), so the index list is [1]: count 1, index 1, zig-zag encoded. */
  static byte[] protoOrder(String id, long qty) throws Exception {
    ByteString.Output out = ByteString.newOutput();
    CodedOutputStream coded = CodedOutputStream.newInstance(out);
    coded.writeString(1, id);
    coded.writeInt64(2, qty);
    coded.writeMessage(3, Timestamp.newBuilder().setSeconds(1714558530L).build());
    coded.flush();
    return framed(protoId, new byte[] {2, 2}, out.toByteString().toByteArray());
  }

  static byte[] jsonKey(String tenant) {
    return framed(keyId, ("{\"tenant\":\"" + tenant + "\",\"n\":1}").getBytes(StandardCharsets.UTF_8));
  }

  static String newTopic(String what) throws Exception {
    String name = topics.unique(what);
    topics.create(name, 1, Map.of());
    return name;
  }

  static void write(String topic, byte[] key, byte[] value) throws Exception {
    producer.send(new ProducerRecord<>(topic, 0, key, value)).get(10, TimeUnit.SECONDS);
  }

  static String topicPath(String cluster, String topic) {
    return "/api/v1/clusters/" + cluster + "/topics/" + URLEncoder.encode(topic, StandardCharsets.UTF_8);
  }

  static List<JsonNode> browse(String topic) throws Exception {
    Api.Reply reply = api.get(topicPath(clusterId, topic) + "/messages?position=EARLIEST&limit=100");
    assertEquals(200, reply.status(), reply.body());
    List<JsonNode> records = new ArrayList<>();
    reply.json().get("records").forEach(records::add);
    return records;
  }

  static JsonNode json(String text) throws Exception {
    return Api.JSON.readTree(text);
  }

  static String registry() {
    return "/api/v1/clusters/" + clusterId + "/schema-registry";
  }

  // --- decoded reads ---------------------------------------------------------------------------------------------

  @Test
  void browseDecodesEachFormatBesideTheRealBytes() throws Exception {
    String topic = newTopic("decoded");
    byte[] avro = avroReading("s-1", 42, "warm");
    write(topic, jsonKey("acme"), avro);
    write(topic, null, protoOrder("o-7", 3));
    write(topic, "plain-key".getBytes(StandardCharsets.UTF_8), "{\"plain\":true}".getBytes(StandardCharsets.UTF_8));

    List<JsonNode> records = browse(topic);
    assertEquals(3, records.size(), records.toString());

    JsonNode first = records.get(0);
    // The real bytes stay as they were, in their text form.
    assertEquals("BASE64", first.get("valueEncoding").asText());
    assertEquals(java.util.Base64.getEncoder().encodeToString(avro), first.get("value").asText());
    JsonNode value = first.get("valueSchema");
    assertEquals("AVRO", value.get("format").asText());
    assertEquals(avroId, value.get("schemaId").asInt());
    assertEquals(readingSubject, value.get("subject").asText());
    assertEquals(1, value.get("version").asInt());
    assertTrue(value.get("error").isNull());
    assertEquals(json("{\"sensor\":\"s-1\",\"amount\":42,\"at\":\"2024-05-01T10:15:30.123Z\",\"note\":\"warm\"}"),
        json(value.get("json").asText()));
    JsonNode key = first.get("keySchema");
    assertEquals("JSON_SCHEMA", key.get("format").asText());
    assertEquals(json("{\"tenant\":\"acme\",\"n\":1}"), json(key.get("json").asText()));

    JsonNode order = records.get(1).get("valueSchema");
    assertEquals("PROTOBUF", order.get("format").asText());
    assertEquals(json("{\"id\":\"o-7\",\"qty\":\"3\",\"at\":\"2024-05-01T10:15:30Z\"}"), json(order.get("json").asText()));
    assertFalse(records.get(1).has("keySchema"), "a null key has no schema");

    // Bytes without the header: the answer is exactly as it was before registries.
    JsonNode plain = records.get(2);
    assertFalse(plain.has("valueSchema"));
    assertFalse(plain.has("keySchema"));
    assertEquals("{\"plain\":true}", plain.get("value").asText());
  }

  @Test
  void recordsThatCannotBeDecodedShowRawWithTheReason() throws Exception {
    String topic = newTopic("raw");
    byte[] avro = avroReading("s-2", 7, null);
    byte[] truncated = java.util.Arrays.copyOf(avro, avro.length - 3);
    byte[] badIndex = framed(protoId, new byte[] {2, 10}, new byte[] {8, 1});
    byte[] unknownId = framed(Integer.MAX_VALUE - 7, new byte[] {1, 2, 3});
    for (byte[] value : List.of(unknownId, truncated, badIndex)) {
      write(topic, null, value);
    }
    List<JsonNode> records = browse(topic);
    assertEquals(3, records.size());
    String[][] expected = {
        {"is not known to the schema registry"},
        {"truncated"},
        {"out of range"}};
    for (int i = 0; i < 3; i++) {
      JsonNode schema = records.get(i).get("valueSchema");
      assertTrue(schema.get("json").isNull(), schema.toString());
      assertTrue(schema.get("error").asText().contains(expected[i][0]), schema.toString());
    }
  }

  @Test
  void liveTailDecodesEachFormat() throws Exception {
    String topic = newTopic("tail");
    try (EventStreamClient tail = EventStreamClient.open(process.base() + topicPath(clusterId, topic)
        + "/messages/stream", null)) {
      assertEquals("position", tail.next(WAIT).type());
      write(topic, jsonKey("t"), avroReading("s-3", 5, null));
      write(topic, null, protoOrder("o-8", 1));
      List<EventStreamClient.Event> events = tail.messages(2, WAIT);
      JsonNode first = events.get(0).json();
      assertEquals("s-3", json(first.get("valueSchema").get("json").asText()).get("sensor").asText());
      assertEquals("t", json(first.get("keySchema").get("json").asText()).get("tenant").asText());
      assertEquals("o-8", json(events.get(1).json().get("valueSchema").get("json").asText()).get("id").asText());
    }
  }

  @Test
  void aRegistryStoppedMidTailLeavesRecordsRawWithTheReason() throws Exception {
    try (PrivateRegistry own = PrivateRegistry.start()) {
      ObjectNode request = Api.clusterRequest("Own registry", LocalKafka.plaintext(), "PLAINTEXT");
      request.put("schemaRegistryUrl", own.url);
      Api.Reply created = api.post("/api/v1/clusters", request);
      assertEquals(201, created.status(), created.body());
      String cluster = created.json().get("id").asText();
      int known = registerAt(own.url, "early-value", READING_AVRO);
      int later = registerAt(own.url, "late-value", KEY_JSON_SCHEMA);

      String topic = newTopic("stopped");
      try (EventStreamClient tail = EventStreamClient.open(process.base() + topicPath(cluster, topic)
          + "/messages/stream", null)) {
        assertEquals("position", tail.next(WAIT).type());
        byte[] avro = avroReading("s-4", 1, null);
        System.arraycopy(java.nio.ByteBuffer.allocate(4).putInt(known).array(), 0, avro, 1, 4);
        write(topic, null, avro);
        assertEquals("s-4", json(tail.messages(1, WAIT).get(0).json().get("valueSchema").get("json").asText())
            .get("sensor").asText());

        own.close();
        write(topic, null, avro);
        for (int i = 0; i < 3; i++) {
          write(topic, null, framed(later, "{\"tenant\":\"x\"}".getBytes(StandardCharsets.UTF_8)));
        }
        List<EventStreamClient.Event> events = tail.messages(4, WAIT);
        // A schema already fetched still reads; a new one cannot, and says why.
        assertEquals("s-4", json(events.get(0).json().get("valueSchema").get("json").asText()).get("sensor").asText());
        for (EventStreamClient.Event event : events.subList(1, 4)) {
          JsonNode schema = event.json().get("valueSchema");
          assertTrue(schema.get("json").isNull(), schema.toString());
          assertTrue(schema.get("error").asText().contains("could not be used"), schema.toString());
          assertTrue(schema.get("error").asText().contains("refused"), schema.toString());
        }
      }
    }
  }

  // --- produce ---------------------------------------------------------------------------------------------------

  static Api.Reply produce(String topic, Map<String, Object> fields) throws Exception {
    return api.post(topicPath(clusterId, topic) + "/messages", fields);
  }

  @Test
  void produceWithEachFormatRoundTrips() throws Exception {
    String topic = newTopic("produce");
    String avroSubject = subject("produce-avro");
    // A schema of its own, so that its id is registered under this subject only.
    register(avroSubject, null, READING_AVRO.replace("com.acme", "com.acme.produced" + avroSubject.substring(avroSubject.length() - 8)));
    String protoSubject = subject("produce-proto");
    register(protoSubject, "PROTOBUF", ORDER_PROTO);
    String keySubject = subject("produce-key");
    register(keySubject, "JSON", KEY_JSON_SCHEMA);

    String avroJson = "{\"sensor\":\"p-1\",\"amount\":12,\"at\":\"2024-05-01T10:15:30.123Z\",\"note\":null}";
    Map<String, Object> avro = new HashMap<>(Map.of("value", avroJson, "valueEncoding", "STRING",
        "valueFormat", "AVRO", "valueSubject", avroSubject,
        "key", "{\"tenant\":\"k\"}", "keyFormat", "JSON_SCHEMA", "keySubject", keySubject));
    Api.Reply written = produce(topic, avro);
    assertEquals(200, written.status(), written.body());
    String orderJson = "{\"id\":\"p-2\",\"qty\":\"4\",\"at\":\"2024-05-01T10:15:30Z\"}";
    written = produce(topic, Map.of("value", orderJson, "valueEncoding", "STRING", "valueFormat", "PROTOBUF",
        "valueSubject", protoSubject, "valueMessage", "com.acme.shop.Order", "valueSchemaVersion", 1));
    assertEquals(200, written.status(), written.body());

    List<JsonNode> records = browse(topic);
    assertEquals(2, records.size());
    assertEquals(json(avroJson), json(records.get(0).get("valueSchema").get("json").asText()));
    assertEquals(avroSubject, records.get(0).get("valueSchema").get("subject").asText());
    assertEquals(json("{\"tenant\":\"k\"}"), json(records.get(0).get("keySchema").get("json").asText()));
    assertEquals(json(orderJson), json(records.get(1).get("valueSchema").get("json").asText()));
  }

  @Test
  void produceRefusesJsonThatDoesNotFitNamingTheFieldPath() throws Exception {
    String topic = newTopic("refused");
    String avroSubject = subject("refuse-avro");
    register(avroSubject, null, READING_AVRO);
    String protoSubject = subject("refuse-proto");
    register(protoSubject, "PROTOBUF", ORDER_PROTO);
    String keySubject = subject("refuse-key");
    register(keySubject, "JSON", KEY_JSON_SCHEMA);
    Object[][] cases = {
        {Map.of("value", "{\"sensor\":\"x\",\"amount\":\"12.5\",\"at\":1,\"note\":null}", "valueFormat", "AVRO",
            "valueSubject", avroSubject), 400, "amount: expected a long"},
        {Map.of("value", "{\"id\":\"x\",\"qty\":\"lots\"}", "valueFormat", "PROTOBUF", "valueSubject", protoSubject,
            "valueMessage", "com.acme.shop.Order"), 400, "qty: expected an int64"},
        {Map.of("value", "{}", "key", "{\"n\":1}", "keyFormat", "JSON_SCHEMA", "keySubject", keySubject,
            "valueFormat", "JSON_SCHEMA", "valueSubject", keySubject.replace("key", "nope")), 400, "In the key,"},
        {Map.of("value", "{}", "valueFormat", "AVRO", "valueSubject", subject("never-registered")), 404, "not found"},
        {Map.of("value", "{}", "valueFormat", "XML"), 400, "AVRO, PROTOBUF or JSON_SCHEMA"},
        {Map.of("value", "e30=", "valueEncoding", "BASE64", "valueFormat", "AVRO"), 400, "must be STRING"},
    };
    for (Object[] c : cases) {
      @SuppressWarnings("unchecked")
      Api.Reply reply = produce(topic, (Map<String, Object>) c[0]);
      assertEquals((int) c[1], reply.status(), reply.body());
      assertTrue(reply.json().get("message").asText().contains((String) c[2]), reply.body());
      assertNotNull(reply.json().get("error").asText());
    }
    assertEquals(0, browse(topic).size(), "nothing refused was written");
  }

  // --- settings --------------------------------------------------------------------------------------------------

  @Test
  void registrySecretsAreSealedKeptAndNeverAnswered() throws Exception {
    String password = TestRegistry.env("NERIO_SCHEMA_REGISTRY_PASSWORD");
    ObjectNode request = Api.clusterRequest("Locked registry", LocalKafka.plaintext(), "PLAINTEXT");
    request.put("schemaRegistryUrl", TestRegistry.env("NERIO_SCHEMA_REGISTRY_AUTH_URL"));
    request.put("schemaRegistryAuth", "BASIC");
    request.put("schemaRegistryUsername", TestRegistry.env("NERIO_SCHEMA_REGISTRY_USER"));
    request.put("schemaRegistryPassword", password);

    Api.Reply unsaved = api.post("/api/v1/clusters/schema-registry/test", request);
    assertEquals(200, unsaved.status(), unsaved.body());
    assertTrue(unsaved.json().get("success").asBoolean(), unsaved.body());

    Api.Reply created = api.post("/api/v1/clusters", request);
    assertEquals(201, created.status(), created.body());
    String id = created.json().get("id").asText();
    assertTrue(created.json().get("hasSchemaRegistryPassword").asBoolean());
    assertFalse(created.json().get("hasSchemaRegistryToken").asBoolean());
    assertEquals("BASIC", created.json().get("schemaRegistryAuth").asText());

    // Sent as null on update, the password is kept: the saved test still logs in.
    request.putNull("schemaRegistryPassword");
    request.put("description", "kept");
    Api.Reply updated = api.put("/api/v1/clusters/" + id, request);
    assertEquals(200, updated.status(), updated.body());
    Api.Reply tested = api.post("/api/v1/clusters/" + id + "/schema-registry/test", Map.of());
    assertEquals(200, tested.status(), tested.body());
    assertTrue(tested.json().get("success").asBoolean(), tested.body());
    assertTrue(tested.json().get("subjectCount").isInt());

    for (String body : List.of(created.body(), updated.body(), api.get("/api/v1/clusters/" + id).body(),
        api.get("/api/v1/clusters?size=500").body(), tested.body(), process.output(),
        Files.readString(dataDir.resolve("clusters.json")))) {
      assertFalse(body.contains(password), "the password is answered, logged or stored in clear");
    }
    api.delete("/api/v1/clusters/" + id);
  }

  @Test
  void registryTestsSayWhatFailed() throws Exception {
    int closed;
    try (ServerSocket socket = new ServerSocket(0)) {
      closed = socket.getLocalPort();
    }
    String[][] cases = {
        {TestRegistry.env("NERIO_SCHEMA_REGISTRY_AUTH_URL"), "NONE", "401"},
        {"http://127.0.0.1:" + closed, "NONE", "refused"},
        {process.base() + "/api/v1/agent/info", "NONE", "did not answer as a schema registry"},
        {"https://127.0.0.1:" + process.port(), "NONE", "TLS"},
    };
    for (String[] c : cases) {
      ObjectNode request = Api.clusterRequest("", LocalKafka.plaintext(), "PLAINTEXT");
      request.put("schemaRegistryUrl", c[0]);
      request.put("schemaRegistryAuth", c[1]);
      Api.Reply reply = api.post("/api/v1/clusters/schema-registry/test", request);
      assertEquals(200, reply.status(), reply.body());
      assertFalse(reply.json().get("success").asBoolean(), reply.body());
      assertTrue(reply.json().get("message").asText().contains(c[2]), c[0] + ": " + reply.body());
    }
    ObjectNode ftp = Api.clusterRequest("Bad", LocalKafka.plaintext(), "PLAINTEXT");
    ftp.put("schemaRegistryUrl", "ftp://registry:8081");
    Api.Reply refused = api.post("/api/v1/clusters", ftp);
    assertEquals(400, refused.status(), refused.body());
    assertTrue(refused.json().get("message").asText().contains("http:// or https://"), refused.body());
  }

  // --- the registry passed through -------------------------------------------------------------------------------

  @Test
  void subjectsVersionsRegisterConfigAndDeletePassThrough() throws Exception {
    String name = subject("pass/through");
    String path = registry() + "/subjects/" + URLEncoder.encode(name, StandardCharsets.UTF_8);
    Api.Reply registered = api.post(path + "/versions", Map.of("schema", READING_AVRO, "schemaType", "AVRO"));
    assertEquals(200, registered.status(), registered.body());
    int id = registered.json().get("id").asInt();
    assertEquals(1, registered.json().get("version").asInt());
    String second = READING_AVRO.replace("{\"name\":\"note\"", "{\"name\":\"unit\",\"type\":\"string\",\"default\":\"C\"},\n  {\"name\":\"note\"");
    assertEquals(2, api.post(path + "/versions", Map.of("schema", second)).json().get("version").asInt());

    JsonNode page = api.get(registry() + "/subjects?search=" + URLEncoder.encode(name.toUpperCase(), StandardCharsets.UTF_8)).json();
    assertEquals(1, page.get("totalElements").asInt(), page.toString());
    JsonNode row = page.get("content").get(0);
    assertEquals(name, row.get("subject").asText());
    assertEquals("AVRO", row.get("schemaType").asText());
    assertEquals(2, row.get("latestVersion").asInt());
    assertNotNull(row.get("compatibility").textValue(), row.toString());

    assertEquals(json("[1,2]"), api.get(path + "/versions").json());
    JsonNode first = api.get(path + "/versions/1").json();
    assertEquals(id, first.get("id").asInt());
    assertEquals(name, first.get("subject").asText());
    assertEquals(json(READING_AVRO), json(first.get("schema").asText()));
    assertTrue(first.get("references").isArray());
    assertEquals(2, api.get(path + "/versions/latest").json().get("version").asInt());

    Api.Reply set = api.put(registry() + "/config/" + URLEncoder.encode(name, StandardCharsets.UTF_8),
        Map.of("compatibility", "FULL"));
    assertEquals(200, set.status(), set.body());
    assertEquals("FULL", api.get(registry() + "/config/" + URLEncoder.encode(name, StandardCharsets.UTF_8))
        .json().get("compatibility").asText());
    assertNotNull(api.get(registry() + "/config").json().get("compatibility").textValue());
    assertEquals(400, api.put(registry() + "/config", Map.of("compatibility", "SOMETIMES")).status());

    Api.Reply deleted = api.delete(path + "/versions/1");
    assertEquals(200, deleted.status(), deleted.body());
    assertEquals(json("[2]"), api.get(path + "/versions").json());
    assertEquals(200, api.delete(path).status());
    Api.Reply gone = api.get(path + "/versions");
    assertEquals(404, gone.status(), gone.body());
    assertTrue(gone.json().get("message").asText().startsWith("The schema registry refused: "), gone.body());
  }

  @Test
  void subjectNamesCannotSteerTheRegistryPath() throws Exception {
    for (String subject : List.of("..", ".")) {
      Api.Reply reply = api.get(registry() + "/subjects/" + subject.replace(".", "%2E") + "/versions");
      assertEquals(400, reply.status(), subject + ": " + reply.body());
    }
    Api.Reply version = api.get(registry() + "/subjects/x/versions/..%2Fconfig");
    assertEquals(400, version.status(), version.body());
  }

  /** Registers at another registry than the shared one; answers the id. */
  static int registerAt(String url, String subject, String schema) throws Exception {
    Api other = new Api(url);
    ObjectNode body = Api.JSON.createObjectNode().put("schema", schema);
    if (schema.trim().startsWith("{\"type\":\"object\"")) {
      body.put("schemaType", "JSON");
    }
    Api.Reply reply = other.send("POST", "/subjects/" + subject + "/versions", body,
        Map.of("Content-Type", "application/vnd.schemaregistry.v1+json"));
    assertEquals(200, reply.status(), reply.body());
    return reply.json().get("id").asInt();
  }

  /** A registry of its own (the test registry's program on a free port) that a test may stop. */
  static final class PrivateRegistry implements AutoCloseable {
    final String url;
    private final Process process;

    private PrivateRegistry(String url, Process process) {
      this.url = url;
      this.process = process;
    }

    static PrivateRegistry start() throws Exception {
      String dir = System.getenv("NERIO_SCHEMA_REGISTRY_DIR");
      Path binary = (dir == null ? Path.of("../../build/schema-registry") : Path.of(dir)).resolve("srfake-server");
      if (!Files.isExecutable(binary)) {
        fail(binary + " is missing; scripts/schema-registry.sh start builds it");
      }
      int port;
      try (ServerSocket socket = new ServerSocket(0)) {
        port = socket.getLocalPort();
      }
      Process process = new ProcessBuilder(binary.toString(), "-addr", "127.0.0.1:" + port)
          .redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
      String url = "http://127.0.0.1:" + port;
      long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
      while (true) {
        try {
          if (new Api(url).get("/subjects").status() == 200) {
            return new PrivateRegistry(url, process);
          }
        } catch (java.io.IOException e) {
          if (System.nanoTime() > end) {
            process.destroyForcibly();
            throw e;
          }
          Thread.sleep(50);
        }
      }
    }

    @Override
    public void close() throws Exception {
      process.destroy();
      process.waitFor(5, TimeUnit.SECONDS);
    }
  }
}
