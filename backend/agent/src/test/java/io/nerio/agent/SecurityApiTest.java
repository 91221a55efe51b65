package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.node.ArrayNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.serialization.ByteArrayDeserializer;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * ACLs, client quotas and SCRAM users against the broker with KRaft's authorizer (scripts/kafka.sh start-secure),
 * with real clients logged in as the ordinary user to see what Kafka actually allows.
 */
class SecurityApiTest {
  private static final String RUN = UUID.randomUUID().toString().substring(0, 6);
  private static final String PREFIX = "sec-" + RUN + "-";
  private static final String TOPIC = PREFIX + "orders";
  private static String bootstrap;
  private static String user;
  private static String userPassword;
  private static Path stateDir;
  private static AgentProcess agent;
  private static Api api;
  private static String adminCluster;
  private static String userCluster;
  private static Admin harness;

  @BeforeAll
  static void start() throws Exception {
    bootstrap = System.getenv("NERIO_KAFKA_SECURE_BOOTSTRAP");
    Assumptions.assumeTrue(bootstrap != null && !bootstrap.isBlank(),
        "no broker with an authorizer (scripts/kafka.sh start-secure, then source build/kafka-secure/env.sh)");
    user = LocalKafka.env("NERIO_KAFKA_SECURE_USER");
    userPassword = LocalKafka.env("NERIO_KAFKA_SECURE_USER_PASSWORD");
    stateDir = Files.createTempDirectory("nerio-security-");
    agent = AgentProcess.start(stateDir, new HashMap<>());
    agent.awaitReady();
    api = new Api(agent);
    adminCluster = save("Secure admin", LocalKafka.env("NERIO_KAFKA_SECURE_ADMIN"),
        LocalKafka.env("NERIO_KAFKA_SECURE_ADMIN_PASSWORD"));
    userCluster = save("Secure user", user, userPassword);
    harness = Admin.create(client(LocalKafka.env("NERIO_KAFKA_SECURE_ADMIN"),
        LocalKafka.env("NERIO_KAFKA_SECURE_ADMIN_PASSWORD"), "SCRAM-SHA-256"));
    harness.createTopics(List.of(new NewTopic(TOPIC, 1, (short) 1))).all().get(30, TimeUnit.SECONDS);
  }

  @AfterAll
  static void stop() throws Exception {
    if (harness != null) {
      harness.deleteTopics(List.of(TOPIC)).all().get(30, TimeUnit.SECONDS);
      harness.close();
    }
    if (agent != null) {
      agent.close();
    }
  }

  private static String save(String name, String login, String password) throws Exception {
    ObjectNode request = Api.clusterRequest(name, bootstrap, "SASL_PLAINTEXT");
    request.put("saslMechanism", "SCRAM_SHA_256");
    request.put("saslUsername", login);
    request.put("saslPassword", password);
    Api.Reply created = api.post("/api/v1/clusters", request);
    assertEquals(201, created.status(), created.body());
    return created.json().get("id").asText();
  }

  private static Map<String, Object> client(String login, String password, String mechanism) {
    Map<String, Object> config = new HashMap<>();
    config.put("bootstrap.servers", bootstrap);
    config.put("security.protocol", "SASL_PLAINTEXT");
    config.put("sasl.mechanism", mechanism);
    config.put("sasl.jaas.config", "org.apache.kafka.common.security.scram.ScramLoginModule required username=\""
        + login + "\" password=\"" + password + "\";");
    config.put("default.api.timeout.ms", 8000);
    config.put("request.timeout.ms", 8000);
    return config;
  }

  private static String path(String cluster, String rest) {
    return "/api/v1/clusters/" + cluster + rest;
  }

  private static ObjectNode binding(String principal, String operation, String permission, String type, String name,
      String pattern) {
    ObjectNode node = Api.JSON.createObjectNode();
    node.put("principal", principal);
    node.put("host", "*");
    node.put("operation", operation);
    node.put("permission", permission);
    node.put("resourceType", type);
    node.put("resourceName", name);
    node.put("patternType", pattern);
    return node;
  }

  private static void create(ObjectNode... bindings) throws Exception {
    ObjectNode body = Api.JSON.createObjectNode();
    body.set("bindings", Api.JSON.valueToTree(List.of(bindings)));
    Api.Reply reply = api.post(path(adminCluster, "/acls"), body);
    assertEquals(201, reply.status(), reply.body());
    assertEquals(bindings.length, reply.json().size(), reply.body());
  }

  private static JsonNode delete(boolean dryRun, ObjectNode... filters) throws Exception {
    ObjectNode body = Api.JSON.createObjectNode();
    body.set("filters", Api.JSON.valueToTree(List.of(filters)));
    body.put("dryRun", dryRun);
    Api.Reply reply = api.post(path(adminCluster, "/acls/delete"), body);
    assertEquals(200, reply.status(), reply.body());
    return reply.json().get("deleted");
  }

  private static JsonNode list(String query) throws Exception {
    Api.Reply reply = api.get(path(adminCluster, "/acls?" + query));
    assertEquals(200, reply.status(), reply.body());
    return reply.json();
  }

  /** "TYPE:name:PATTERN principal OPERATION PERMISSION" for each binding, in the order answered. */
  private static List<String> lines(JsonNode bindings) {
    List<String> lines = new ArrayList<>();
    bindings.forEach(b -> lines.add(b.get("resourceType").asText() + ":" + b.get("resourceName").asText() + ":"
        + b.get("patternType").asText() + " " + b.get("principal").asText() + " " + b.get("operation").asText() + " "
        + b.get("permission").asText()));
    return lines;
  }

  private static String q(String value) {
    return URLEncoder.encode(value, StandardCharsets.UTF_8);
  }

  @Test
  void bindingsAreListedFilteredMatchedAndDeleted() throws Exception {
    String alice = "User:" + PREFIX + "alice";
    String bob = "User:" + PREFIX + "bob";
    String topic = PREFIX + "payments";
    create(
        binding(bob, "READ", "ALLOW", "TOPIC", topic, "LITERAL"),
        binding(alice, "WRITE", "ALLOW", "TOPIC", topic, "LITERAL"),
        binding(alice, "READ", "ALLOW", "TOPIC", PREFIX + "pay", "PREFIXED"),
        binding(alice, "ALL", "DENY", "TOPIC", PREFIX + "other", "PREFIXED"),
        binding(alice, "DESCRIBE", "ALLOW", "TOPIC", "*", "LITERAL"),
        binding(alice, "READ", "ALLOW", "GROUP", PREFIX + "group", "LITERAL"));
    try {
      // Sorted by resource, then principal; the filters narrow the list as Kafka's own filter does.
      assertEquals(List.of(
          "TOPIC:*:LITERAL " + alice + " DESCRIBE ALLOW",
          "TOPIC:" + PREFIX + "other:PREFIXED " + alice + " ALL DENY",
          "TOPIC:" + PREFIX + "pay:PREFIXED " + alice + " READ ALLOW",
          "TOPIC:" + topic + ":LITERAL " + alice + " WRITE ALLOW",
          "TOPIC:" + topic + ":LITERAL " + bob + " READ ALLOW"),
          lines(list("resourceType=TOPIC&search=" + q(PREFIX)).get("content")));
      assertEquals(List.of("TOPIC:" + topic + ":LITERAL " + bob + " READ ALLOW"),
          lines(list("principal=" + q(bob)).get("content")));
      JsonNode page = list("principal=" + q(alice) + "&permission=ALLOW&size=2&page=1");
      assertEquals(4, page.get("totalElements").asInt(), page.toString());
      // Alice's group binding sorts first (GROUP before TOPIC), so the second page starts after the wildcard.
      assertEquals(List.of("TOPIC:" + PREFIX + "pay:PREFIXED " + alice + " READ ALLOW",
          "TOPIC:" + topic + ":LITERAL " + alice + " WRITE ALLOW"), lines(page.get("content")));

      // MATCH: every binding that applies to the name, through the literal name, a prefix or the wildcard.
      JsonNode matched = list("principal=" + q(alice) + "&resourceType=TOPIC&patternType=MATCH&resourceName=" + q(topic));
      assertEquals(List.of("TOPIC:*:LITERAL " + alice + " DESCRIBE ALLOW",
          "TOPIC:" + PREFIX + "pay:PREFIXED " + alice + " READ ALLOW",
          "TOPIC:" + topic + ":LITERAL " + alice + " WRITE ALLOW"), lines(matched.get("content")));

      // The topic's and the group's "Access": the same bindings, with a note for those that apply by pattern.
      Api.Reply access = api.get(path(adminCluster, "/topics/" + q(topic) + "/acls"));
      assertEquals(200, access.status(), access.body());
      Map<String, String> notes = new HashMap<>();
      access.json().get("bindings").forEach(a -> notes.put(a.get("binding").get("resourceName").asText()
          + " " + a.get("binding").get("principal").asText(), a.get("note").isNull() ? null : a.get("note").asText()));
      assertEquals("Applies through the prefix “" + PREFIX + "pay”.", notes.get(PREFIX + "pay " + alice));
      assertTrue(notes.get("* " + alice).contains("wildcard"), notes.toString());
      assertTrue(notes.containsKey(topic + " " + bob) && notes.get(topic + " " + bob) == null, notes.toString());
      assertFalse(notes.containsKey(PREFIX + "other " + alice), notes.toString());
      Api.Reply groupAccess = api.get(path(adminCluster, "/consumer-groups/" + q(PREFIX + "group") + "/acls"));
      assertEquals(List.of("GROUP:" + PREFIX + "group:LITERAL " + alice + " READ ALLOW"),
          lines(Api.JSON.valueToTree(groupAccess.json().get("bindings").findValues("binding")))
              .stream().filter(l -> l.contains(PREFIX)).toList(), groupAccess.body());

      // A dry run answers what would go and keeps it; the real delete removes exactly that.
      ObjectNode alicesTopicReads = Api.JSON.createObjectNode().put("principal", alice).put("resourceType", "TOPIC")
          .put("operation", "READ");
      List<String> wouldGo = lines(delete(true, alicesTopicReads));
      assertEquals(List.of("TOPIC:" + PREFIX + "pay:PREFIXED " + alice + " READ ALLOW"), wouldGo);
      assertEquals(4, list("principal=" + q(alice) + "&resourceType=TOPIC").get("totalElements").asInt());
      assertEquals(wouldGo, lines(delete(false, alicesTopicReads)));
      assertEquals(3, list("principal=" + q(alice) + "&resourceType=TOPIC").get("totalElements").asInt());
    } finally {
      delete(false, Api.JSON.createObjectNode().put("principal", alice), Api.JSON.createObjectNode().put("principal", bob));
    }
    assertEquals(0, list("search=" + q(PREFIX)).get("totalElements").asInt());
  }

  @Test
  void badBindingsAreRefusedWithASentence() throws Exception {
    record Case(ObjectNode binding, String sentence) {}
    for (Case c : List.of(
        new Case(binding("alice", "READ", "ALLOW", "TOPIC", "t", "LITERAL"),
            "The principal “alice” needs a type, as in “User:alice”."),
        new Case(binding("User:a", "READING", "ALLOW", "TOPIC", "t", "LITERAL"), "“READING” is not a valid operation"),
        new Case(binding("User:a", "READ", "ALLOW", "TOPIC", "t", "MATCH"), "“MATCH” is not a valid patternType"),
        new Case(binding("User:a", "READ", "ANY", "TOPIC", "t", "LITERAL"), "“ANY” is not a valid permission"))) {
      ObjectNode body = Api.JSON.createObjectNode();
      body.set("bindings", Api.JSON.createArrayNode().add(c.binding()));
      Api.Reply reply = api.post(path(adminCluster, "/acls"), body);
      assertEquals(400, reply.status(), reply.body());
      assertTrue(reply.json().get("message").asText().startsWith(c.sentence()), reply.body());
    }
  }

  /** What a real client logged in as the ordinary user can do; Kafka applies bindings a moment after they are made. */
  private enum Act { WRITE, READ, DESCRIBE }

  private static boolean kafkaAllows(Act act) {
    Map<String, Object> config = client(user, userPassword, "SCRAM-SHA-256");
    try {
      switch (act) {
        case WRITE -> {
          config.put("max.block.ms", 8000);
          config.put("delivery.timeout.ms", 9000);
          try (KafkaProducer<byte[], byte[]> producer =
              new KafkaProducer<>(config, new ByteArraySerializer(), new ByteArraySerializer())) {
            producer.send(new ProducerRecord<>(TOPIC, new byte[] {1})).get(15, TimeUnit.SECONDS);
          }
        }
        case READ -> {
          try (KafkaConsumer<byte[], byte[]> consumer =
              new KafkaConsumer<>(config, new ByteArrayDeserializer(), new ByteArrayDeserializer())) {
            TopicPartition partition = new TopicPartition(TOPIC, 0);
            consumer.assign(List.of(partition));
            consumer.seekToBeginning(List.of(partition));
            consumer.poll(Duration.ofSeconds(3));
          }
        }
        case DESCRIBE -> {
          try (Admin admin = Admin.create(config)) {
            admin.describeTopics(List.of(TOPIC)).allTopicNames().get(10, TimeUnit.SECONDS);
          }
        }
        default -> throw new IllegalArgumentException();
      }
      return true;
    } catch (Exception e) {
      Throwable t = e;
      while (t != null) {
        if (t instanceof org.apache.kafka.common.errors.AuthorizationException) {
          return false;
        }
        t = t.getCause();
      }
      throw new AssertionError("the " + act + " failed for another reason than authorization", e);
    }
  }

  /** Kafka's answer once it agrees with the prediction, within a bounded wait; fails when it never does. */
  private static void assertKafkaAgrees(Act act, boolean predicted) throws Exception {
    long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(20);
    boolean actual = kafkaAllows(act);
    while (actual != predicted && System.nanoTime() < end) {
      Thread.sleep(300);
      actual = kafkaAllows(act);
    }
    assertEquals(predicted, actual, "Kafka's decision on " + act + " differs from the agent's check");
  }

  private static JsonNode check(String operation) throws Exception {
    Api.Reply reply = api.get(path(adminCluster, "/acls/check?principal=" + q("User:" + user) + "&host=*&operation="
        + operation + "&resourceType=TOPIC&resourceName=" + q(TOPIC)));
    assertEquals(200, reply.status(), reply.body());
    return reply.json();
  }

  @Test
  void checkAccessAgreesWithWhatKafkaAllows() throws Exception {
    String principal = "User:" + user;
    record Step(String what, List<ObjectNode> add, Act act, boolean allowed, String decidedBy) {}
    List<Step> steps = List.of(
        new Step("no binding", List.of(), Act.WRITE, false, null),
        new Step("a prefixed ALLOW", List.of(binding(principal, "WRITE", "ALLOW", "TOPIC", PREFIX, "PREFIXED")),
            Act.WRITE, true, "PREFIXED ALLOW WRITE"),
        new Step("WRITE implies DESCRIBE", List.of(), Act.DESCRIBE, true, "PREFIXED ALLOW WRITE"),
        new Step("a literal DENY wins over the prefixed ALLOW",
            List.of(binding(principal, "WRITE", "DENY", "TOPIC", TOPIC, "LITERAL")), Act.WRITE, false,
            "LITERAL DENY WRITE"),
        new Step("a DENY of WRITE does not deny DESCRIBE", List.of(), Act.DESCRIBE, true, "PREFIXED ALLOW WRITE"),
        new Step("still nothing allows READ", List.of(), Act.READ, false, null),
        new Step("ALL on the wildcard covers READ",
            List.of(binding(principal, "ALL", "ALLOW", "TOPIC", "*", "LITERAL")), Act.READ, true, "LITERAL ALLOW ALL"));
    try {
      for (Step step : steps) {
        if (!step.add().isEmpty()) {
          create(step.add().toArray(ObjectNode[]::new));
        }
        JsonNode answer = check(step.act().name());
        assertEquals(step.allowed(), answer.get("allowed").asBoolean(), step.what() + ": " + answer);
        JsonNode decidedBy = answer.get("decidedBy");
        String decided = decidedBy.isNull() ? null : decidedBy.get("patternType").asText() + " "
            + decidedBy.get("permission").asText() + " " + decidedBy.get("operation").asText();
        assertEquals(step.decidedBy(), decided, step.what() + ": " + answer);
        if (decidedBy.isNull()) {
          assertTrue(answer.get("reason").asText().contains("No binding allows"), answer.toString());
        }
        assertKafkaAgrees(step.act(), step.allowed());
      }
    } finally {
      delete(false, Api.JSON.createObjectNode().put("principal", principal));
    }
  }

  @Test
  void quotasAreSetListedAndRemovedForUsersClientsAndDefaults() throws Exception {
    String quotaUser = PREFIX + "quota-user";
    ObjectNode userAndClient = Api.JSON.createObjectNode().put("user", quotaUser).put("clientId", PREFIX + "app");
    ObjectNode defaultClient = Api.JSON.createObjectNode().put("clientId", "<default>");
    try {
      for (ObjectNode entity : List.of(userAndClient, defaultClient)) {
        ObjectNode change = Api.JSON.createObjectNode();
        change.set("entity", entity);
        change.set("set", Api.JSON.createObjectNode().put("producer_byte_rate", 1048576).put("request_percentage", 25.5));
        Api.Reply reply = api.put(path(adminCluster, "/quotas"), change);
        assertEquals(200, reply.status(), reply.body());
        assertEquals(25.5, reply.json().get("values").get("request_percentage").asDouble(), reply.body());
      }
      JsonNode all = api.get(path(adminCluster, "/quotas")).json();
      Map<JsonNode, JsonNode> byEntity = new HashMap<>();
      all.forEach(q -> byEntity.put(q.get("entity"), q.get("values")));
      assertEquals(1048576.0, byEntity.get(userAndClient).get("producer_byte_rate").asDouble(), all.toString());
      assertEquals(25.5, byEntity.get(defaultClient).get("request_percentage").asDouble(), all.toString());

      ObjectNode removal = Api.JSON.createObjectNode();
      removal.set("entity", userAndClient);
      removal.set("remove", Api.JSON.createArrayNode().add("producer_byte_rate"));
      removal.set("set", Api.JSON.createObjectNode().put("consumer_byte_rate", 2048));
      Api.Reply removed = api.put(path(adminCluster, "/quotas"), removal);
      assertEquals(200, removed.status(), removed.body());
      assertEquals(Set.of("consumer_byte_rate", "request_percentage"), fieldNames(removed.json().get("values")));

      ObjectNode unknown = Api.JSON.createObjectNode();
      unknown.set("entity", userAndClient);
      unknown.set("set", Api.JSON.createObjectNode().put("bytes_per_fortnight", 1));
      Api.Reply refused = api.put(path(adminCluster, "/quotas"), unknown);
      assertEquals(400, refused.status(), refused.body());
      assertTrue(refused.json().get("message").asText().contains("producer_byte_rate"), refused.body());
    } finally {
      for (ObjectNode entity : List.of(userAndClient, defaultClient)) {
        ObjectNode clear = Api.JSON.createObjectNode();
        clear.set("entity", entity);
        ArrayNode names = clear.putArray("remove");
        Stream.of("producer_byte_rate", "consumer_byte_rate", "request_percentage").forEach(names::add);
        api.put(path(adminCluster, "/quotas"), clear);
      }
    }
    JsonNode after = api.get(path(adminCluster, "/quotas")).json();
    after.forEach(q -> assertFalse(q.get("entity").toString().contains(PREFIX), after.toString()));
  }

  private static Set<String> fieldNames(JsonNode node) {
    Set<String> names = new java.util.TreeSet<>();
    node.fieldNames().forEachRemaining(names::add);
    return names;
  }

  private static boolean canLogIn(String login, String password, String mechanism) throws Exception {
    try (Admin admin = Admin.create(client(login, password, mechanism))) {
      admin.listTopics().names().get(15, TimeUnit.SECONDS);
      return true;
    } catch (java.util.concurrent.ExecutionException e) {
      if (e.getCause() instanceof org.apache.kafka.common.errors.SaslAuthenticationException) {
        return false;
      }
      throw e;
    }
  }

  @Test
  void scramUsersAreCreatedUsedAndDeletedWithoutThePasswordLeaving() throws Exception {
    String name = PREFIX + "app";
    String password = "pw-" + UUID.randomUUID();
    String changed = "pw-" + UUID.randomUUID();
    String users = path(adminCluster, "/scram-users");
    List<String> answers = new ArrayList<>();

    Api.Reply created = api.put(users + "/" + q(name), Map.of("mechanism", "SCRAM_SHA_512", "iterations", 4096,
        "password", password));
    answers.add(created.body());
    assertEquals(200, created.status(), created.body());
    assertEquals("[{\"mechanism\":\"SCRAM_SHA_512\",\"iterations\":4096}]", created.json().get("credentials").toString());
    assertTrue(canLogIn(name, password, "SCRAM-SHA-512"));

    Api.Reply second = api.put(users + "/" + q(name), Map.of("mechanism", "SCRAM_SHA_256", "password", changed));
    answers.add(second.body());
    assertEquals(200, second.status(), second.body());
    Api.Reply listed = api.get(users);
    answers.add(listed.body());
    JsonNode mine = null;
    for (JsonNode u : listed.json()) {
      if (u.get("user").asText().equals(name)) {
        mine = u;
      }
    }
    assertEquals("[{\"mechanism\":\"SCRAM_SHA_256\",\"iterations\":8192},"
        + "{\"mechanism\":\"SCRAM_SHA_512\",\"iterations\":4096}]", String.valueOf(mine == null ? null : mine.get("credentials")));
    assertTrue(canLogIn(name, changed, "SCRAM-SHA-256"));

    Api.Reply tooFew = api.put(users + "/" + q(name), Map.of("mechanism", "SCRAM_SHA_256", "iterations", 100,
        "password", changed));
    assertEquals(400, tooFew.status(), tooFew.body());

    Api.Reply oneGone = api.delete(users + "/" + q(name) + "?mechanism=SCRAM_SHA_512");
    assertEquals(204, oneGone.status(), oneGone.body());
    assertFalse(canLogIn(name, password, "SCRAM-SHA-512"));
    assertTrue(canLogIn(name, changed, "SCRAM-SHA-256"));
    Api.Reply allGone = api.delete(users + "/" + q(name));
    assertEquals(204, allGone.status(), allGone.body());
    assertFalse(canLogIn(name, changed, "SCRAM-SHA-256"));
    Api.Reply missing = api.delete(users + "/" + q(name));
    assertEquals(404, missing.status(), missing.body());
    answers.add(missing.body());

    // The passwords went to Kafka only: not in any answer, the agent's log or its data folder.
    List<String> places = new ArrayList<>(answers);
    places.add(agent.output());
    try (Stream<Path> files = Files.walk(stateDir)) {
      for (Path file : files.filter(Files::isRegularFile).toList()) {
        places.add(new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1));
      }
    }
    for (String place : places) {
      assertFalse(place.contains(password) || place.contains(changed), "a password leaked into: " + place);
    }
  }

  @Test
  void aClusterWithoutAnAuthorizerSaysSoAndAUserWithoutTheRightIsNamed() throws Exception {
    Api.Reply plain = api.post("/api/v1/clusters", Api.clusterRequest("Plain", LocalKafka.plaintext(), "PLAINTEXT"));
    assertEquals(201, plain.status(), plain.body());
    String plainId = plain.json().get("id").asText();
    for (String acls : List.of("/acls", "/acls/check?principal=User:a&operation=READ&resourceType=TOPIC&resourceName=t",
        "/topics/t/acls")) {
      Api.Reply reply = api.get(path(plainId, acls));
      assertEquals(409, reply.status(), reply.body());
      assertEquals("no-authorizer", reply.json().get("error").asText());
      assertEquals("This cluster has no authorizer, so it has no ACLs.", reply.json().get("message").asText());
    }

    record Denied(String method, String path, Object body, String sentence) {}
    for (Denied d : List.of(
        new Denied("GET", "/acls", null, "The user “" + user + "” may not describe the ACLs of “Secure user”: Kafka"
            + " denied the DESCRIBE on the cluster operation."),
        new Denied("POST", "/acls", Map.of("bindings", List.of(binding("User:" + user, "READ", "ALLOW", "TOPIC", "x",
            "LITERAL"))), "The user “" + user + "” may not change the ACLs of “Secure user”: Kafka denied the ALTER"
            + " on the cluster operation."),
        new Denied("GET", "/scram-users", null, "The user “" + user + "” may not describe the SCRAM users"))) {
      Api.Reply reply = api.send(d.method(), path(userCluster, d.path()), d.body(), Map.of());
      assertEquals(403, reply.status(), reply.body());
      assertTrue(reply.json().get("message").asText().startsWith(d.sentence()), reply.body());
    }
  }
}
