package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Optional;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.admin.RecordsToDelete;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.clients.consumer.OffsetAndMetadata;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.serialization.ByteArrayDeserializer;
import org.apache.kafka.common.serialization.StringSerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/** The topic endpoints against the real local broker. Every topic of this class starts with its own prefix. */
class TopicApiTest {
  private static TopicAgent agent;
  private static TestTopics topics;

  @BeforeAll
  static void start() throws Exception {
    topics = new TestTopics("topics");
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
  }

  @AfterAll
  static void stop() throws Exception {
    if (agent != null) {
      agent.close();
    }
    if (topics != null) {
      topics.close();
    }
  }

  /** Sends {@code counts[p]} records to partition p, keyed "k-p-i". */
  static void produce(String topic, int... counts) {
    try (KafkaProducer<String, String> producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "key.serializer", StringSerializer.class.getName(), "value.serializer", StringSerializer.class.getName()))) {
      for (int p = 0; p < counts.length; p++) {
        for (int i = 0; i < counts[p]; i++) {
          producer.send(new ProducerRecord<>(topic, p, "k-" + p + "-" + i, "v-" + i));
        }
      }
      producer.flush();
    }
  }

  static Map<String, JsonNode> configs(JsonNode detail) {
    Map<String, JsonNode> configs = new HashMap<>();
    detail.get("configs").forEach(c -> configs.put(c.get("name").asText(), c));
    return configs;
  }

  static List<String> names(JsonNode page) {
    List<String> names = new ArrayList<>();
    page.get("content").forEach(row -> names.add(row.get("name").asText()));
    return names;
  }

  @Test
  void pagesAndSearchesAFewHundredTopicsInNameOrder() throws Exception {
    String prefix = topics.unique("paging");
    List<NewTopic> family = new ArrayList<>();
    List<String> expected = new ArrayList<>();
    // Created out of order, in two families, with two partition counts.
    for (int i = 299; i >= 0; i--) {
      String name = prefix + (i % 6 == 0 ? "-beta-" : "-alpha-") + String.format(Locale.ROOT, "%03d", i);
      family.add(new NewTopic(name, Optional.of(i % 2 + 1), Optional.empty()));
      expected.add(name);
    }
    topics.admin.createTopics(family).all().get(120, TimeUnit.SECONDS);
    expected.sort(null);

    // The search is a case-insensitive substring: the upper-cased prefix finds all of them.
    String search = "&search=" + prefix.toUpperCase(Locale.ROOT);
    List<String> seen = new ArrayList<>();
    for (int page = 0; page < 7; page++) {
      JsonNode answer = agent.api.get(agent.topics() + "?page=" + page + "&size=50&includeInternal=false" + search).json();
      assertEquals(300, answer.get("totalElements").asLong());
      seen.addAll(names(answer));
      for (JsonNode row : answer.get("content")) {
        int n = Integer.parseInt(row.get("name").asText().substring(row.get("name").asText().length() - 3));
        assertEquals(n % 2 + 1, row.get("partitionCount").asInt(), row.toString());
        assertEquals(1, row.get("replicationFactor").asInt());
        assertFalse(row.get("internal").asBoolean());
      }
    }
    assertEquals(expected, seen, "six pages of 50 in name order, then an empty page");

    JsonNode beta = agent.api.get(agent.topics() + "?page=1&size=20&search=" + prefix + "-BETA").json();
    assertEquals(50, beta.get("totalElements").asLong());
    assertEquals(expected.stream().filter(n -> n.contains("-beta-")).toList().subList(20, 40), names(beta));

    JsonNode none = agent.api.get(agent.topics() + "?search=" + prefix + "-gamma").json();
    assertEquals(0, none.get("totalElements").asLong());
    assertEquals(0, none.get("content").size());
  }

  @Test
  void internalTopicsAreListedOnlyWhenAskedFor() throws Exception {
    // Committing an offset makes sure the group offsets topic exists on a fresh broker.
    String group = topics.unique("group");
    String topic = topics.unique("internal");
    topics.create(topic, 1, Map.of());
    try (KafkaConsumer<byte[], byte[]> consumer = new KafkaConsumer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "group.id", group, "key.deserializer", ByteArrayDeserializer.class.getName(),
        "value.deserializer", ByteArrayDeserializer.class.getName()))) {
      consumer.commitSync(Map.of(new TopicPartition(topic, 0), new OffsetAndMetadata(0)));
    }
    JsonNode hidden = agent.api.get(agent.topics() + "?includeInternal=false&search=__consumer_offsets").json();
    assertEquals(0, hidden.get("totalElements").asLong());
    JsonNode shown = agent.api.get(agent.topics() + "?includeInternal=true&search=__consumer_offsets").json();
    assertEquals(1, shown.get("totalElements").asLong());
    JsonNode row = shown.get("content").get(0);
    assertEquals("__consumer_offsets", row.get("name").asText());
    assertTrue(row.get("internal").asBoolean());
    assertTrue(row.get("partitionCount").asInt() > 0);
  }

  @Test
  void detailCountsTheMessagesEachPartitionHolds() throws Exception {
    String topic = topics.unique("detail");
    topics.create(topic, 3, Map.of("retention.ms", "3600000"));
    produce(topic, 5, 3, 0);
    topics.admin.deleteRecords(Map.of(new TopicPartition(topic, 0), RecordsToDelete.beforeOffset(2))).all().get(30, TimeUnit.SECONDS);

    JsonNode detail = agent.detail(topic);
    assertEquals(topic, detail.get("name").asText());
    assertFalse(detail.get("internal").asBoolean());
    assertEquals(3, detail.get("partitionCount").asInt());
    assertEquals(1, detail.get("replicationFactor").asInt());
    assertEquals(6, detail.get("totalMessages").asLong());
    long[][] expected = {{2, 5, 3}, {0, 3, 3}, {0, 0, 0}};
    for (int p = 0; p < 3; p++) {
      JsonNode partition = detail.get("partitions").get(p);
      assertEquals(p, partition.get("partition").asInt());
      assertEquals(expected[p][0], partition.get("beginningOffset").asLong(), "beginning of " + p);
      assertEquals(expected[p][1], partition.get("endOffset").asLong(), "end of " + p);
      assertEquals(expected[p][2], partition.get("messageCount").asLong(), "count of " + p);
      assertEquals(1, partition.get("leader").asInt());
      assertEquals("[1]", partition.get("replicas").toString());
      assertEquals("[1]", partition.get("inSyncReplicas").toString());
    }
    Map<String, JsonNode> configs = configs(detail);
    assertEquals("3600000", configs.get("retention.ms").get("value").asText());
    assertFalse(configs.get("retention.ms").get("isDefault").asBoolean(), "an override is not a default");
    assertTrue(configs.get("cleanup.policy").get("isDefault").asBoolean());
    assertEquals("delete", configs.get("cleanup.policy").get("value").asText());
    assertTrue(configs.size() > 20, "the whole effective configuration, defaults included");

    Api.Reply missing = agent.api.get(agent.topic(topic + "-missing"));
    assertEquals(404, missing.status());
    assertTrue(missing.json().get("message").asText().contains("“" + topic + "-missing”"), missing.body());
  }

  @Test
  void createsATopicWithOverridesAndRefusesAnExistingName() throws Exception {
    String topic = topics.unique("create");
    Api.Reply created = agent.api.post(agent.topics(), Map.of("name", topic, "partitions", 4, "replicationFactor", 1,
        "configs", Map.of("retention.ms", "7200000", "cleanup.policy", "compact")));
    assertEquals(201, created.status(), created.body());
    assertEquals(topic, created.json().get("name").asText());
    JsonNode detail = agent.detail(topic);
    assertEquals(4, detail.get("partitionCount").asInt());
    assertEquals("compact", configs(detail).get("cleanup.policy").get("value").asText());
    assertFalse(configs(detail).get("cleanup.policy").get("isDefault").asBoolean());

    Api.Reply again = agent.api.post(agent.topics(), Map.of("name", topic, "partitions", 1, "replicationFactor", 1,
        "configs", Map.of()));
    assertEquals(409, again.status());
    assertTrue(again.json().get("message").asText().contains("“" + topic + "” already exists"), again.body());
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
      "blank name        | '  '         | 1 | 1 | missing",
      "blank inside      | 'a b'        | 1 | 1 | not a valid topic name",
      "250 characters    | LONG         | 1 | 1 | at most 249",
      "dot-dot           | '..'         | 1 | 1 | “..” is not a valid topic name: use only letters, digits",
      "control characters| CONTROL      | 1 | 1 | is not a valid topic name",
      "line separator    | LINESEP      | 1 | 1 | is not a valid topic name",
      "kept for Kafka    | RESERVED     | 1 | 1 | begins with “__”",
      "4,001 partitions  | ok           | 4001 | 1 | at most 4,000 partitions",
      "no partitions     | ok           | 0 | 1 | at least 1 partition",
      "factor 0          | ok           | 1 | 0 | at least 1",
      "factor > brokers  | ok           | 1 | 2 | larger than the number of brokers (1)",
      "unknown setting   | BADCONFIG    | 1 | 1 | refused the configuration",
  })
  void refusesInvalidTopicsWithASentence(String label, String name, int partitions, int factor, String says)
      throws Exception {
    // Kafka accepts the trimmed forms of CONTROL and LINESEP, and RESERVED too: none of them may be made.
    String base = topics.unique("invalid");
    String real = switch (name) {
      case "LONG" -> "x".repeat(250);
      case "ok", "BADCONFIG" -> base;
      case "CONTROL" -> base + "\n\r";
      case "LINESEP" -> base + "\u2028";
      case "RESERVED" -> "__" + base;
      default -> name;
    };
    Map<String, String> configs = name.equals("BADCONFIG") ? Map.of("no.such.setting", "1") : Map.of();
    Api.Reply reply = agent.api.post(agent.topics(), Map.of("name", real, "partitions", partitions,
        "replicationFactor", factor, "configs", configs));
    assertEquals(400, reply.status(), reply.body());
    assertTrue(reply.json().get("message").asText().contains(says), reply.body());
    if (List.of("ok", "BADCONFIG", "CONTROL", "LINESEP").contains(name)) {
      assertEquals(404, agent.api.get(agent.topic(base)).status(), "nothing was created for " + label);
    }
    if (name.equals("RESERVED")) {
      assertEquals(404, agent.api.get(agent.topic(real)).status(), "nothing was created for " + label);
    }
  }

  @Test
  void setsAndResetsOverridesInOneChange() throws Exception {
    String topic = topics.unique("config");
    topics.create(topic, 1, Map.of("retention.ms", "1000", "max.message.bytes", "20000"));
    Api.Reply changed = agent.api.put(agent.topic(topic) + "/config",
        Map.of("set", Map.of("segment.bytes", "1048576"), "reset", List.of("retention.ms")));
    assertEquals(200, changed.status(), changed.body());
    Map<String, JsonNode> configs = configs(agent.detail(topic));
    assertEquals("1048576", configs.get("segment.bytes").get("value").asText());
    assertFalse(configs.get("segment.bytes").get("isDefault").asBoolean());
    assertTrue(configs.get("retention.ms").get("isDefault").asBoolean(), "reset returns the key to its default");
    assertEquals("604800000", configs.get("retention.ms").get("value").asText());
    assertFalse(configs.get("max.message.bytes").get("isDefault").asBoolean(), "an override not named stays");

    // A key in both lists is a new value for an override that was ticked for reset: the value wins.
    Api.Reply both = agent.api.put(agent.topic(topic) + "/config",
        Map.of("set", Map.of("max.message.bytes", "30000"), "reset", List.of("max.message.bytes")));
    assertEquals(200, both.status(), both.body());
    assertEquals("[]", both.json().get("reset").toString());
    JsonNode maxBytes = configs(agent.detail(topic)).get("max.message.bytes");
    assertEquals("30000", maxBytes.get("value").asText());
    assertFalse(maxBytes.get("isDefault").asBoolean());

    Api.Reply bad = agent.api.put(agent.topic(topic) + "/config",
        Map.of("set", Map.of("retention.ms", "soon"), "reset", List.of()));
    assertEquals(400, bad.status(), bad.body());
    assertTrue(bad.json().get("message").asText().contains("“" + topic + "”"), bad.body());
    Api.Reply nothing = agent.api.put(agent.topic(topic) + "/config", Map.of("set", Map.of(), "reset", List.of()));
    assertEquals(400, nothing.status());
    Api.Reply missing = agent.api.put(agent.topic(topic + "-missing") + "/config",
        Map.of("set", Map.of("retention.ms", "1000"), "reset", List.of()));
    assertEquals(404, missing.status(), missing.body());
  }

  @Test
  void aReadRightAfterAChangeShowsTheNewConfiguration() throws Exception {
    // The broker that answers a read may apply the controller's change a moment after the write was answered.
    String topic = topics.unique("config-read");
    topics.create(topic, 1, Map.of());
    for (int i = 0; i < 15; i++) {
      String value = Integer.toString(3_600_000 + i);
      boolean reset = i % 3 == 2;
      Api.Reply changed = agent.api.put(agent.topic(topic) + "/config", reset
          ? Map.of("set", Map.of(), "reset", List.of("retention.ms"))
          : Map.of("set", Map.of("retention.ms", value), "reset", List.of()));
      assertEquals(200, changed.status(), changed.body());
      JsonNode retention = configs(agent.detail(topic)).get("retention.ms");
      assertEquals(reset ? "604800000" : value, retention.get("value").asText(), "round " + i);
      assertEquals(reset, retention.get("isDefault").asBoolean(), "round " + i);
    }
  }

  @Test
  void addsPartitionsOnlyUpwards() throws Exception {
    String topic = topics.unique("partitions");
    topics.create(topic, 3, Map.of());
    assertEquals(200, agent.api.post(agent.topic(topic) + "/partitions", Map.of("totalCount", 5)).status());
    assertEquals(5, agent.detail(topic).get("partitions").size());
    for (int count : new int[] {5, 2}) {
      Api.Reply refused = agent.api.post(agent.topic(topic) + "/partitions", Map.of("totalCount", count));
      assertEquals(400, refused.status(), refused.body());
      assertTrue(refused.json().get("message").asText().contains("already has 5 partitions"), refused.body());
    }
    assertEquals(404, agent.api.post(agent.topic(topic + "-missing") + "/partitions", Map.of("totalCount", 9)).status());

    // Past the bound nothing is asked of Kafka, which would otherwise add up to 10,000 and then fail.
    Api.Reply huge = agent.api.post(agent.topic(topic) + "/partitions", Map.of("totalCount", 200_000));
    assertEquals(400, huge.status(), huge.body());
    assertEquals("Nerio gives a topic at most 4,000 partitions, not 200,000. Enter a smaller total.",
        huge.json().get("message").asText());
    assertEquals(5, agent.detail(topic).get("partitions").size());
  }

  @Test
  void kafkasInternalTopicsAreNeitherDeletedRenamedNorChanged() throws Exception {
    // First a topic of this test's own bearing the internal mark, so that a broken guard destroys nothing shared;
    // the group offsets topic only once every refusal held for it.
    String guard = "__" + topics.unique("guard");
    String source = topics.unique("guard-source");
    topics.create(guard, 2, Map.of("retention.ms", "7200000"));
    topics.create(source, 1, Map.of());
    ensureGroupOffsetsTopic();
    try {
      for (String topic : List.of(guard, "__consumer_offsets")) {
        JsonNode before = agent.detail(topic);
        String renamed = topics.unique("guard-renamed");
        int partitions = before.get("partitionCount").asInt();
        List<Object[]> refusals = List.of(
            new Object[] {"PUT", "/config", Map.of("set", Map.of("retention.ms", "1000"), "reset", List.of()),
                "change its configuration"},
            new Object[] {"POST", "/partitions", Map.of("totalCount", partitions + 1), "change its partitions"},
            new Object[] {"POST", "/rename", Map.of("newName", renamed), "delete or rename it"},
            new Object[] {"POST", "COPY", Map.of("source", source, "target", topic), "copy messages into it"},
            new Object[] {"DELETE", "", null, "delete or rename it"});
        for (Object[] refusal : refusals) {
          String path = refusal[1].equals("COPY") ? agent.copies() : agent.topic(topic) + refusal[1];
          Api.Reply reply = agent.api.send((String) refusal[0], path, refusal[2], Map.of());
          assertEquals(403, reply.status(), topic + " " + refusal[0] + " " + refusal[1] + ": " + reply.body());
          assertEquals(topic + " is one of Kafka's internal topics; Nerio does not " + refusal[3] + ".",
              reply.json().get("message").asText());
          assertEquals("Internal topic", reply.json().get("error").asText());
        }
        JsonNode after = agent.detail(topic);
        assertEquals(partitions, after.get("partitionCount").asInt());
        assertEquals(configs(before).get("retention.ms").get("value"), configs(after).get("retention.ms").get("value"));
        assertEquals(404, agent.api.get(agent.topic(renamed)).status(), "the rename made nothing");
      }
    } finally {
      topics.admin.deleteTopics(List.of(guard)).all().get(30, TimeUnit.SECONDS);
    }
  }

  /** Committing an offset makes sure the group offsets topic exists, even on a fresh broker. */
  private static void ensureGroupOffsetsTopic() throws Exception {
    String topic = topics.unique("offsets");
    topics.create(topic, 1, Map.of());
    try (KafkaConsumer<byte[], byte[]> consumer = new KafkaConsumer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "group.id", topics.unique("group"), "key.deserializer", ByteArrayDeserializer.class.getName(),
        "value.deserializer", ByteArrayDeserializer.class.getName()))) {
      consumer.commitSync(Map.of(new TopicPartition(topic, 0), new OffsetAndMetadata(0)));
    }
  }

  static List<Object[]> pathsWithATopic() {
    // method, path after the cluster, body
    return List.of(
        new Object[] {"GET", "/topics/{t}", null},
        new Object[] {"DELETE", "/topics/{t}", null},
        new Object[] {"PUT", "/topics/{t}/config", Map.of("set", Map.of("retention.ms", "1000"), "reset", List.of())},
        new Object[] {"POST", "/topics/{t}/partitions", Map.of("totalCount", 3)},
        new Object[] {"POST", "/topics/{t}/clone", Map.of("newName", "nerio-valid-name")},
        new Object[] {"POST", "/topics/{t}/rename", Map.of("newName", "nerio-valid-name")},
        new Object[] {"GET", "/topics/{t}/messages?position=LATEST&limit=5", null},
        new Object[] {"POST", "/topics/{t}/messages", Map.of("value", "v", "valueEncoding", "STRING")},
        new Object[] {"GET", "/topics/{t}/messages/stream", null},
        new Object[] {"GET", "/topics/{t}/consumer-groups", null},
        new Object[] {"DELETE", "/consumer-groups/nerio-some-group/offsets?topic={t}", null},
        new Object[] {"POST", "/consumer-groups/nerio-some-group/offsets/reset",
            Map.of("strategy", "EARLIEST", "topics", List.of("{t}"), "dryRun", true)},
        new Object[] {"POST", "/topic-copies", Map.of("source", "{t}", "target", "nerio-valid-name")});
  }

  @ParameterizedTest(name = "{0} {1}")
  @MethodSource("pathsWithATopic")
  void anInvalidTopicNameIs400WhereverItIsGiven(String method, String path, Object body) throws Exception {
    // Each is refused before Kafka is asked: Kafka's own answers to these were 502s or sentences about configuration.
    for (String name : List.of("..", ".", "a:b", "x".repeat(250))) {
      String encoded = java.net.URLEncoder.encode(name, java.nio.charset.StandardCharsets.UTF_8).replace(".", "%2E");
      String target = "/api/v1/clusters/" + agent.clusterId + path.replace("{t}", encoded);
      Object sent = body == null ? null : Api.JSON.writeValueAsString(body).replace("{t}", name);
      Api.Reply reply = agent.api.send(method, target, sent, Map.of());
      assertEquals(400, reply.status(), method + " " + target + ": " + reply.body());
      String shown = name.length() > 80 ? name.substring(0, 80) + "…" : name;
      String message = reply.json().get("message").asText();
      assertTrue(message.startsWith("“" + shown + "” is not a valid topic name: ") && message.endsWith("use only"
          + " letters, digits, '.', '_' and '-', at most 249 characters, and not “.” or “..”."), reply.body());
    }
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
      "fraction of partitions | POST | /topics                | {\"name\":\"NAME\",\"partitions\":1.5,\"replicationFactor\":1} | “partitions” must be a whole number",
      "fraction of a factor   | POST | /topics                | {\"name\":\"NAME\",\"partitions\":1,\"replicationFactor\":1.9} | “replicationFactor” must be a whole number",
      "word for a number      | POST | /topics                | {\"name\":\"NAME\",\"partitions\":\"three\",\"replicationFactor\":1} | “partitions” must be a whole number",
      "name given twice       | POST | /topics                | {\"name\":\"NAME\",\"name\":\"NAME-2\",\"partitions\":1,\"replicationFactor\":1} | “name” appears more than once",
      "setting given twice    | POST | /topics                | {\"name\":\"NAME\",\"partitions\":1,\"replicationFactor\":1,\"configs\":{\"retention.ms\":\"1\",\"retention.ms\":\"2\"}} | “retention.ms” appears more than once",
      "fraction of a total    | POST | /topics/NAME/partitions | {\"totalCount\":2.5} | “totalCount” must be a whole number",
  })
  void fractionsAndRepeatedFieldsAreRefusedNamingTheField(String label, String method, String path, String body,
      String says) throws Exception {
    String name = topics.unique("strict");
    if (path.contains("NAME")) {
      topics.create(name, 1, Map.of());
    }
    Api.Reply reply = agent.api.send(method, agent.topics() + path.substring("/topics".length()).replace("NAME", name),
        body.replace("NAME", name), Map.of());
    assertEquals(400, reply.status(), reply.body());
    assertTrue(reply.json().get("message").asText().contains(says), reply.body());
    if (path.contains("NAME")) {
      assertEquals(1, agent.detail(name).get("partitionCount").asInt(), label + " changed nothing");
    } else {
      assertEquals(404, agent.api.get(agent.topic(name)).status(), label + " made nothing");
      assertEquals(404, agent.api.get(agent.topic(name + "-2")).status(), label + " made nothing");
    }
  }

  @Test
  void aSilentClusterTimesOutNamingTheTimeThatRanOut() throws Exception {
    try (ServerSocket silent = new ServerSocket(0, 50, InetAddress.getLoopbackAddress())) {
      Api.Reply created = agent.api.post("/api/v1/clusters",
          Api.clusterRequest("Silent", "127.0.0.1:" + silent.getLocalPort(), "PLAINTEXT"));
      assertEquals(201, created.status(), created.body());
      String id = created.json().get("id").asText();
      long started = System.nanoTime();
      Api.Reply reply = agent.api.get("/api/v1/clusters/" + id + "/topics");
      long tookMs = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
      assertEquals(504, reply.status(), reply.body());
      // The list's request gives up after Kafka's 15 s request time-out, well within the 20 s limit around it:
      // the sentence names that time, never more than was waited.
      Matcher said = Pattern.compile("^“Silent” did not answer within (\\d+) seconds\\. ")
          .matcher(reply.json().get("message").asText());
      assertTrue(said.find(), reply.body());
      int seconds = Integer.parseInt(said.group(1));
      assertTrue(seconds >= 15 && seconds * 1000L <= tookMs, seconds + " s named after " + tookMs + " ms");
      assertTrue(tookMs < 18_000, "took " + tookMs + " ms");
      agent.api.delete("/api/v1/clusters/" + id);
    }
  }

  @Test
  void clonesPartitionsFactorAndOverridesButNoMessages() throws Exception {
    String source = topics.unique("clone-src");
    String copy = source + "-copy";
    topics.create(source, 3, Map.of("retention.ms", "7200000", "cleanup.policy", "compact,delete"));
    produce(source, 2, 2, 2);
    Api.Reply cloned = agent.api.post(agent.topic(source) + "/clone", Map.of("newName", copy));
    assertEquals(201, cloned.status(), cloned.body());
    assertEquals(copy, cloned.json().get("name").asText());
    JsonNode detail = agent.detail(copy);
    assertEquals(3, detail.get("partitionCount").asInt());
    assertEquals(0, detail.get("totalMessages").asLong());
    Map<String, JsonNode> configs = configs(detail);
    assertEquals("7200000", configs.get("retention.ms").get("value").asText());
    assertEquals("compact,delete", configs.get("cleanup.policy").get("value").asText());
    assertFalse(configs.get("cleanup.policy").get("isDefault").asBoolean());

    Api.Reply again = agent.api.post(agent.topic(source) + "/clone", Map.of("newName", copy));
    assertEquals(409, again.status(), again.body());
  }

  @Test
  void renameRefusesAnExistingTargetAndLeavesTheSourceIntact() throws Exception {
    String source = topics.unique("rename");
    String taken = topics.unique("rename-taken");
    topics.create(source, 2, Map.of("retention.ms", "7200000"));
    topics.create(taken, 1, Map.of());
    produce(source, 3, 4);

    Api.Reply refused = agent.api.post(agent.topic(source) + "/rename", Map.of("newName", taken));
    assertEquals(409, refused.status(), refused.body());
    String message = refused.json().get("message").asText();
    assertTrue(message.contains("“" + taken + "” already exists") && message.contains("“" + source + "” was not renamed"),
        message);
    JsonNode intact = agent.detail(source);
    assertEquals(7, intact.get("totalMessages").asLong());
    assertEquals("7200000", configs(intact).get("retention.ms").get("value").asText());
    assertEquals(1, agent.detail(taken).get("partitionCount").asInt(), "the existing target is untouched");

    String renamed = source + "-renamed";
    Api.Reply done = agent.api.post(agent.topic(source) + "/rename", Map.of("newName", renamed));
    assertEquals(201, done.status(), done.body());
    assertEquals(renamed, done.json().get("name").asText());
    JsonNode detail = agent.detail(renamed);
    assertEquals(2, detail.get("partitionCount").asInt());
    assertEquals(0, detail.get("totalMessages").asLong(), "messages are not carried over");
    assertEquals("7200000", configs(detail).get("retention.ms").get("value").asText());
    agent.await(agent.topics() + "?search=" + source, 30, page -> !names(page).contains(source));
  }

  @Test
  void deletesATopicAndAnswers404ForAMissingOne() throws Exception {
    String topic = topics.unique("delete");
    // Several rounds: a list read right after the answer must never show the deleted topic again.
    for (int round = 0; round < 4; round++) {
      String doomed = topic + "-" + round;
      topics.create(doomed, 1 + round, Map.of());
      // Made by another client: listed once the brokers' metadata has it.
      agent.await(agent.topics() + "?search=" + doomed, 30, page -> page.get("totalElements").asLong() == 1);
      assertEquals(204, agent.api.delete(agent.topic(doomed)).status());
      JsonNode page = agent.api.get(agent.topics() + "?search=" + doomed).json();
      assertEquals(0, page.get("totalElements").asLong(), "round " + round + ": " + page);
    }
    topics.create(topic, 1, Map.of());
    agent.await(agent.topics() + "?search=" + topic, 30, page -> page.get("totalElements").asLong() == 1);
    assertEquals(204, agent.api.delete(agent.topic(topic)).status());
    Api.Reply again = agent.api.delete(agent.topic(topic));
    assertEquals(404, again.status(), again.body());
    assertTrue(again.json().get("message").asText().contains("“" + topic + "”"));
  }

  @Test
  void anUnknownClusterIs404() throws Exception {
    Api.Reply reply = agent.api.get("/api/v1/clusters/" + UUID.randomUUID() + "/topics");
    assertEquals(404, reply.status(), reply.body());
    assertTrue(reply.json().get("message").asText().contains("no cluster connection"), reply.body());
  }
}
