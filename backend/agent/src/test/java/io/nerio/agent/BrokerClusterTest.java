package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.fasterxml.jackson.databind.JsonNode;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.UUID;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.function.Predicate;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.Config;
import org.apache.kafka.clients.admin.ConfigEntry;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.config.ConfigResource;
import org.apache.kafka.common.errors.UnknownTopicOrPartitionException;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * Brokers, health, elections, reassignments and record deletion against the three-node cluster of
 * scripts/kafka.sh, which backend/agent/test.sh starts for the replication tests. These tests stop a node and
 * move replicas: run them against a cluster of your own (NERIO_KAFKA_CLUSTER_PORT_BASE), not a shared one.
 */
class BrokerClusterTest {
  private static TopicAgent agent;
  private static Admin admin;
  private static String bootstrap;
  private static final List<String> created = new ArrayList<>();

  @BeforeAll
  static void start() throws Exception {
    bootstrap = LocalKafka.threeNodes();
    agent = TopicAgent.start(bootstrap, Map.of());
    admin = Admin.create(Map.of("bootstrap.servers", bootstrap));
  }

  @AfterAll
  static void stop() throws Exception {
    try {
      if (admin != null && !created.isEmpty()) {
        admin.deleteTopics(created).all().get(60, TimeUnit.SECONDS);
      }
    } finally {
      for (AutoCloseable c : new AutoCloseable[] {admin, agent}) {
        if (c != null) {
          c.close();
        }
      }
    }
  }

  private static String path(String rest) {
    return "/api/v1/clusters/" + agent.clusterId + rest;
  }

  /** A topic with its replicas placed by hand: one list of broker ids per partition. */
  @SafeVarargs
  private static String topic(String what, Map<String, String> configs, List<Integer>... replicas) throws Exception {
    String name = "nerio-brokers-" + what + "-" + UUID.randomUUID().toString().substring(0, 8);
    Map<Integer, List<Integer>> assignment = new HashMap<>();
    for (int p = 0; p < replicas.length; p++) {
      assignment.put(p, replicas[p]);
    }
    admin.createTopics(List.of(new NewTopic(name, assignment).configs(configs))).all().get(30, TimeUnit.SECONDS);
    created.add(name);
    awaitTopic(name, d -> d.partitions().stream().allMatch(p -> p.isr().size() == p.replicas().size()
        && p.leader() != null && !p.leader().isEmpty()));
    return name;
  }

  private static void produce(String topic, int partition, int count, int bytes) throws Exception {
    try (KafkaProducer<byte[], byte[]> producer = new KafkaProducer<>(Map.of("bootstrap.servers", bootstrap,
        "acks", "all", "linger.ms", "20"), new ByteArraySerializer(), new ByteArraySerializer())) {
      byte[] value = new byte[bytes];
      for (int i = 0; i < count; i++) {
        producer.send(new ProducerRecord<>(topic, partition, null, value));
      }
      producer.flush();
    }
  }

  private static TopicDescription awaitTopic(String topic, Predicate<TopicDescription> done) throws Exception {
    long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(120);
    TopicDescription last = null;
    while (System.nanoTime() < end) {
      try {
        last = admin.describeTopics(List.of(topic)).allTopicNames().get(20, TimeUnit.SECONDS).get(topic);
        if (done.test(last)) {
          return last;
        }
      } catch (ExecutionException e) {
        // a topic just made is not known to every broker yet
        if (!(e.getCause() instanceof UnknownTopicOrPartitionException)) {
          throw e;
        }
      }
      Thread.sleep(200);
    }
    fail("topic " + topic + " did not reach the state; last: " + last);
    return last;
  }

  private static Config kafkaConfig(ConfigResource.Type type, String name) throws Exception {
    ConfigResource resource = new ConfigResource(type, name);
    return admin.describeConfigs(List.of(resource)).all().get(20, TimeUnit.SECONDS).get(resource);
  }

  private static List<Integer> ids(List<Node> nodes) {
    return nodes.stream().map(Node::id).toList();
  }

  private static List<Integer> ints(JsonNode array) {
    List<Integer> list = new ArrayList<>();
    array.forEach(n -> list.add(n.asInt()));
    return list;
  }

  /** The entries of a health list that belong to the topic, as "partition:leader". */
  private static List<String> entries(JsonNode health, String list, String topic) {
    List<String> found = new ArrayList<>();
    health.get(list).forEach(p -> {
      if (p.get("topic").asText().equals(topic)) {
        found.add(p.get("partition").asInt() + ":" + p.get("leader").asInt());
      }
    });
    return found;
  }

  private static long brokerSize(JsonNode brokers, int id) {
    for (JsonNode broker : brokers.get("brokers")) {
      if (broker.get("id").asInt() == id) {
        long size = 0;
        for (JsonNode dir : broker.get("logDirs")) {
          size += dir.get("size").asLong();
        }
        return size;
      }
    }
    fail("no broker " + id + " in " + brokers);
    return 0;
  }

  /** The topic's row in the topic list: names made by {@link #topic} are unique, so the search finds it alone. */
  private static JsonNode listed(String topic) throws Exception {
    JsonNode page = agent.api.get(path("/topics?search=" + topic)).json();
    assertEquals(1, page.get("content").size(), page.toString());
    return page.get("content").get(0);
  }

  /** Each partition's size in the topic's detail, by partition number; null where it is not known. */
  private static List<Long> partitionSizes(String topic) throws Exception {
    List<Long> sizes = new ArrayList<>();
    agent.api.get(path("/topics/" + topic)).json().get("partitions")
        .forEach(p -> sizes.add(p.get("size").isNull() ? null : p.get("size").asLong()));
    return sizes;
  }

  @Test
  void brokerSizesGrowAfterProducingAndTheCountsCoverEveryReplica() throws Exception {
    String topic = topic("sizes", Map.of(), List.of(1, 2, 3), List.of(2, 3, 1));
    JsonNode before = agent.api.get(path("/brokers")).json();
    List<Integer> brokerIds = new ArrayList<>();
    before.get("brokers").forEach(b -> brokerIds.add(b.get("id").asInt()));
    assertEquals(List.of(1, 2, 3), brokerIds);
    int replicas = 0;
    int leaders = 0;
    for (JsonNode broker : before.get("brokers")) {
      assertTrue(broker.get("reachable").asBoolean(), broker.toString());
      assertEquals("127.0.0.1", broker.get("host").asText());
      JsonNode dir = broker.get("logDirs").get(0);
      assertTrue(dir.get("path").asText().contains("node-" + broker.get("id").asInt()), dir.toString());
      assertTrue(dir.get("totalBytes").asLong() >= dir.get("usableBytes").asLong() && dir.get("usableBytes").asLong() > 0,
          dir.toString());
      replicas += broker.get("replicas").asInt();
      leaders += broker.get("leaders").asInt();
    }
    JsonNode totals = before.get("totals");
    assertEquals(totals.get("partitions").asInt(), leaders, before.toString());
    assertTrue(replicas >= totals.get("partitions").asInt() + 4, "two partitions of three replicas: " + before);

    JsonNode empty = listed(topic);
    assertEquals(0, empty.get("size").asLong(), empty.toString());
    assertEquals(0, empty.get("underReplicated").asInt(), empty.toString());
    assertEquals(0, empty.get("offline").asInt(), empty.toString());
    assertEquals(0, empty.get("unansweredBrokers").size(), empty.toString());
    assertEquals(List.of(0L, 0L), partitionSizes(topic));

    produce(topic, 0, 200, 1000);
    produce(topic, 1, 300, 1000);
    JsonNode after = agent.await(path("/brokers"), 30,
        b -> List.of(1, 2, 3).stream().allMatch(id -> brokerSize(b, id) >= brokerSize(before, id) + 500_000));
    assertTrue(after.get("totals").get("size").asLong() >= before.get("totals").get("size").asLong() + 1_500_000,
        after.toString());

    // The list counts each partition once, by its leader's replica; the detail tells them apart.
    List<Long> sizes = partitionSizes(topic);
    assertTrue(sizes.get(0) >= 200_000 && sizes.get(0) < 300_000, sizes.toString());
    assertTrue(sizes.get(1) >= 300_000 && sizes.get(1) < 450_000, sizes.toString());
    long listedSize = listed(topic).get("size").asLong();
    assertTrue(listedSize >= sizes.get(0) + sizes.get(1) && listedSize < 750_000, listedSize + " " + sizes);
  }

  @Test
  void aBrokerSettingAndTheClusterDefaultChangeAndResetAsKafkaShowsThem() throws Exception {
    record Case(String brokerId, String resourceName, ConfigEntry.ConfigSource source) {}
    for (Case c : List.of(new Case("2", "2", ConfigEntry.ConfigSource.DYNAMIC_BROKER_CONFIG),
        new Case("default", "", ConfigEntry.ConfigSource.DYNAMIC_DEFAULT_BROKER_CONFIG))) {
      String config = path("/brokers/" + c.brokerId() + "/config");
      Api.Reply set = agent.api.put(config, Map.of("set", Map.of("log.cleaner.backoff.ms", "16000")));
      assertEquals(200, set.status(), set.body());
      assertEquals(List.of("log.cleaner.backoff.ms"), texts(set.json().get("set")));
      ConfigEntry entry = kafkaConfig(ConfigResource.Type.BROKER, c.resourceName()).get("log.cleaner.backoff.ms");
      assertEquals("16000", entry.value(), c.toString());
      assertEquals(c.source(), entry.source(), c.toString());
      JsonNode shown = entryOf(agent.api.get(config).json(), "log.cleaner.backoff.ms");
      assertEquals("16000", shown.get("value").asText());
      assertEquals(c.source().name(), shown.get("source").asText());

      Api.Reply reset = agent.api.put(config, Map.of("reset", List.of("log.cleaner.backoff.ms")));
      assertEquals(200, reset.status(), reset.body());
      ConfigEntry after = kafkaConfig(ConfigResource.Type.BROKER, c.resourceName()).get("log.cleaner.backoff.ms");
      assertTrue(after == null || after.source() != c.source(), c + ": " + after);
    }
  }

  private static List<String> texts(JsonNode array) {
    List<String> list = new ArrayList<>();
    array.forEach(n -> list.add(n.asText()));
    return list;
  }

  private static JsonNode entryOf(JsonNode config, String name) {
    for (JsonNode entry : config.get("entries")) {
      if (entry.get("name").asText().equals(name)) {
        return entry;
      }
    }
    fail("no entry " + name + " in " + config);
    return null;
  }

  @Test
  void refusedConfigurationChangesNameTheKeyAndChangeNothing() throws Exception {
    record Case(String brokerId, Object body, int status, String inMessage) {}
    for (Case c : List.of(
        new Case("1", Map.of("set", Map.of("log.dirs", "/tmp/elsewhere")), 400, "“log.dirs”"),
        new Case("default", Map.of("set", Map.of("node.id", "7")), 400, "“node.id”"),
        new Case("1", Map.of("set", Map.of("log.cleaner.backoff.ms", "soon")), 400, "log.cleaner.backoff.ms"),
        new Case("1", Map.of("set", Map.of()), 400, "nothing to apply"),
        new Case("9", Map.of("set", Map.of("log.cleaner.backoff.ms", "16000")), 404, "no running broker 9"),
        new Case("one", Map.of("set", Map.of("log.cleaner.backoff.ms", "16000")), 400, "“one”"))) {
      Api.Reply reply = agent.api.put(path("/brokers/" + c.brokerId() + "/config"), c.body());
      assertEquals(c.status(), reply.status(), c + ": " + reply.body());
      assertTrue(reply.json().get("message").asText().contains(c.inMessage()), c + ": " + reply.body());
    }
    assertNotEquals("/tmp/elsewhere", kafkaConfig(ConfigResource.Type.BROKER, "1").get("log.dirs").value());
    assertNotEquals("soon", kafkaConfig(ConfigResource.Type.BROKER, "1").get("log.cleaner.backoff.ms").value());
  }

  @Test
  void aSensitiveValueIsNeverAnswered() throws Exception {
    String config = path("/brokers/3/config");
    String secret = "hunter2-" + UUID.randomUUID();
    // A key Kafka does not know is sensitive to it: it cannot tell the value is harmless.
    Api.Reply set = agent.api.put(config, Map.of("set", Map.of("nerio.test.secret", secret)));
    assertEquals(200, set.status(), set.body());
    try {
      assertTrue(kafkaConfig(ConfigResource.Type.BROKER, "3").get("nerio.test.secret").isSensitive());
      Api.Reply shown = agent.api.get(config);
      assertEquals(200, shown.status(), shown.body());
      assertFalse(shown.body().contains(secret), shown.body());
      JsonNode entry = entryOf(shown.json(), "nerio.test.secret");
      assertTrue(entry.get("sensitive").asBoolean());
      assertTrue(entry.get("value").isNull(), entry.toString());
      assertFalse(set.body().contains(secret), set.body());
    } finally {
      Api.Reply reset = agent.api.put(config, Map.of("reset", List.of("nerio.test.secret")));
      assertEquals(200, reset.status(), reset.body());
    }
  }

  @Test
  void aStoppedNodeShowsItsPartitionsAtRiskThenRecoversAndAPreferredElectionGivesLeadersBack() throws Exception {
    String replicated = topic("rf3", Map.of("min.insync.replicas", "3"), List.of(1, 2, 3), List.of(3, 1, 2));
    String single = topic("rf1", Map.of(), List.of(3));
    LocalKafka.script("stop-node", "3");
    try {
      JsonNode health = agent.await(path("/health"), 60,
          h -> entries(h, "underReplicated", replicated).size() == 2 && entries(h, "offline", single).size() == 1);
      assertEquals(List.of("0:-1"), entries(health, "offline", single));
      assertEquals(2, entries(health, "underMinIsr", replicated).size(), health.toString());
      for (JsonNode p : health.get("underReplicated")) {
        if (p.get("topic").asText().equals(replicated)) {
          assertEquals(3, p.get("replicas").size());
          assertFalse(ints(p.get("isr")).contains(3), p.toString());
        }
      }
      JsonNode counts = health.get("counts");
      assertEquals(health.get("offline").size(), counts.get("offline").asInt());
      assertEquals(health.get("underReplicated").size(), counts.get("underReplicated").asInt());

      JsonNode brokers = agent.api.get(path("/brokers")).json();
      JsonNode stopped = brokers.get("brokers").get(2);
      assertEquals(3, stopped.get("id").asInt(), brokers.toString());
      assertFalse(stopped.get("reachable").asBoolean(), stopped.toString());
      assertTrue(stopped.get("host").isNull() && stopped.get("replicas").asInt() >= 3, stopped.toString());
      assertTrue(brokers.get("totals").get("offline").asInt() >= 1, brokers.toString());

      // The topic list shows the risk on each topic; a partition without a leader has no size to tell.
      JsonNode under = listed(replicated);
      assertEquals(2, under.get("underReplicated").asInt(), under.toString());
      assertEquals(0, under.get("offline").asInt(), under.toString());
      assertFalse(under.get("size").isNull(), "the leaders that took over tell the size: " + under);
      JsonNode lost = listed(single);
      assertEquals(1, lost.get("offline").asInt(), lost.toString());
      assertTrue(lost.get("size").isNull(), lost.toString());
      assertEquals(0, lost.get("unansweredBrokers").size(), "no leader is asked, so none is silent: " + lost);
      assertEquals(Collections.singletonList(null), partitionSizes(single));
    } finally {
      LocalKafka.script("start-node", "3");
    }
    JsonNode recovered = agent.await(path("/health"), 120, h -> entries(h, "underReplicated", replicated).isEmpty()
        && entries(h, "offline", single).isEmpty() && entries(h, "underMinIsr", replicated).isEmpty());
    for (String topic : List.of(replicated, single)) {
      JsonNode row = listed(topic);
      assertEquals(0, row.get("underReplicated").asInt() + row.get("offline").asInt(), row.toString());
      assertEquals(0, row.get("size").asLong(), row.toString());
    }
    // Node 3 led partition 1 by preference; another replica took over and keeps it until an election.
    assertEquals(1, entries(recovered, "notPreferredLeader", replicated).size(), recovered.toString());
    assertTrue(entries(recovered, "notPreferredLeader", replicated).get(0).startsWith("1:"), recovered.toString());

    Api.Reply elected = agent.api.post(path("/elect-leaders"),
        Map.of("type", "PREFERRED", "partitions", List.of(Map.of("topic", replicated, "partition", 1),
            Map.of("topic", replicated, "partition", 0))));
    assertEquals(200, elected.status(), elected.body());
    JsonNode results = elected.json().get("results");
    assertEquals(2, results.size(), elected.body());
    assertFalse(results.get(0).get("elected").asBoolean(), "partition 0 kept its preferred leader: " + elected.body());
    assertTrue(results.get(0).get("reason").asText().contains("already led by its preferred replica"), elected.body());
    assertTrue(results.get(1).get("elected").asBoolean(), elected.body());
    assertTrue(results.get(1).get("reason").isNull(), elected.body());
    TopicDescription now = awaitTopic(replicated, d -> d.partitions().stream()
        .allMatch(p -> p.leader().id() == p.replicas().get(0).id()));
    assertEquals(3, now.partitions().get(1).leader().id());
  }

  @Test
  void anUncleanElectionNeedsTheConnectionsNameAndTypesAreChecked() throws Exception {
    record Case(Map<String, Object> body, String inMessage) {}
    for (Case c : List.of(
        new Case(Map.of("type", "UNCLEAN"), "“Topics”"),
        new Case(Map.of("type", "UNCLEAN", "confirm", "topics"), "confirm with the connection's name"),
        new Case(Map.of("type", "SOMETIMES"), "PREFERRED or UNCLEAN"),
        new Case(Map.of("type", "PREFERRED", "partitions", List.of()), "empty"),
        new Case(Map.of("type", "PREFERRED", "partitions", List.of(Map.of("partition", 0))), "no topic"))) {
      Api.Reply reply = agent.api.post(path("/elect-leaders"), c.body());
      assertEquals(400, reply.status(), c + ": " + reply.body());
      assertTrue(reply.json().get("message").asText().contains(c.inMessage()), c + ": " + reply.body());
    }
    String topic = topic("unclean", Map.of(), List.of(2, 1));
    Api.Reply confirmed = agent.api.post(path("/elect-leaders"), Map.of("type", "UNCLEAN", "confirm", "Topics",
        "partitions", List.of(Map.of("topic", topic, "partition", 0))));
    assertEquals(200, confirmed.status(), confirmed.body());
    JsonNode result = confirmed.json().get("results").get(0);
    assertFalse(result.get("elected").asBoolean(), "a partition with a leader needs no unclean election: " + result);
  }

  @Test
  void aReassignmentFromNodeOneToNodesTwoAndThreeCompletes() throws Exception {
    String topic = topic("move", Map.of(), List.of(1), List.of(1));
    produce(topic, 0, 50, 100);
    Api.Reply plan = agent.api.post(path("/reassignments/plan"), Map.of("moveOffBroker", 7));
    assertEquals(404, plan.status(), plan.body());

    Api.Reply started = agent.api.post(path("/reassignments"), Map.of("partitions", List.of(
        Map.of("topic", topic, "partition", 0, "replicas", List.of(2, 3)),
        Map.of("topic", topic, "partition", 1, "replicas", List.of(3, 2)))));
    assertEquals(202, started.status(), started.body());
    TopicDescription moved = awaitTopic(topic, d -> ids(d.partitions().get(0).replicas()).equals(List.of(2, 3))
        && ids(d.partitions().get(1).replicas()).equals(List.of(3, 2))
        && d.partitions().stream().allMatch(p -> p.isr().size() == 2));
    assertEquals(2, moved.partitions().get(0).leader().id());
    agent.await(path("/reassignments"), 30, r -> r.get("reassignments").findValues("topic").stream()
        .noneMatch(t -> t.asText().equals(topic)));
    TopicPartition tp = new TopicPartition(topic, 0);
    assertEquals(50, admin.listOffsets(Map.of(tp, OffsetSpec.latest())).partitionResult(tp).get().offset());

    record Case(Object body, String inMessage) {}
    for (Case c : List.of(
        new Case(Map.of("partitions", List.of(Map.of("topic", topic, "partition", 0, "replicas", List.of(2, 2)))),
            "names a broker twice"),
        new Case(Map.of("partitions", List.of(Map.of("topic", topic, "partition", 0, "replicas", List.of(2, 8)))),
            "no running broker 8"),
        new Case(Map.of("partitions", List.of(Map.of("topic", topic, "partition", 5, "replicas", List.of(1)))),
            "has no partition 5"),
        new Case(Map.of("partitions", List.of(Map.of("topic", topic, "partition", 0, "replicas", List.of(1))),
            "throttle", 0), "throttle"))) {
      Api.Reply refused = agent.api.post(path("/reassignments"), c.body());
      assertEquals(400, refused.status(), c + ": " + refused.body());
      assertTrue(refused.json().get("message").asText().contains(c.inMessage()), c + ": " + refused.body());
    }
    assertEquals(List.of(2, 3), ids(awaitTopic(topic, d -> true).partitions().get(0).replicas()));
  }

  @Test
  void cancellingAThrottledMoveLeavesTheReplicaSetWholeAndClearsTheThrottle() throws Exception {
    String topic = topic("throttled", Map.of(), List.of(1));
    produce(topic, 0, 3000, 1000);
    Api.Reply started = agent.api.post(path("/reassignments"), Map.of("partitions", List.of(
        Map.of("topic", topic, "partition", 0, "replicas", List.of(2, 3))), "throttle", 1024));
    assertEquals(202, started.status(), started.body());
    JsonNode move = null;
    for (JsonNode r : started.json().get("reassignments")) {
      if (r.get("topic").asText().equals(topic)) {
        move = r;
      }
    }
    assertTrue(move != null && ints(move.get("adding")).containsAll(List.of(2, 3))
        && ints(move.get("removing")).equals(List.of(1)), started.body());
    // At 1 KiB/s the two new replicas are far from the leader's three megabytes.
    long leaderSize = partitionSizes(topic).get(0);
    assertTrue(leaderSize >= 3_000_000, "leader size " + leaderSize);
    JsonNode progress = null;
    for (JsonNode r : agent.api.get(path("/reassignments")).json().get("reassignments")) {
      if (r.get("topic").asText().equals(topic)) {
        progress = r;
      }
    }
    assertTrue(progress != null, "the move is in progress");
    assertEquals(2 * leaderSize, progress.get("totalBytes").asLong(), progress.toString());
    assertTrue(progress.get("copiedBytes").asLong() < leaderSize, progress.toString());
    for (String broker : List.of("1", "2", "3")) {
      assertEquals("1024", kafkaConfig(ConfigResource.Type.BROKER, broker)
          .get("leader.replication.throttled.rate").value(), "broker " + broker);
    }
    Config throttles = kafkaConfig(ConfigResource.Type.TOPIC, topic);
    assertEquals("0:1", throttles.get("leader.replication.throttled.replicas").value());
    assertEquals("0:2,0:3", throttles.get("follower.replication.throttled.replicas").value());

    Api.Reply cancelled = agent.api.send("DELETE", path("/reassignments"),
        Map.of("partitions", List.of(Map.of("topic", topic, "partition", 0), Map.of("topic", topic, "partition", 1))),
        Map.of());
    assertEquals(200, cancelled.status(), cancelled.body());
    JsonNode results = cancelled.json().get("results");
    assertTrue(results.get(0).get("cancelled").asBoolean(), cancelled.body());
    assertFalse(results.get(1).get("cancelled").asBoolean(), cancelled.body());
    assertTrue(results.get(1).get("reason").asText().length() > 0, cancelled.body());

    TopicDescription whole = awaitTopic(topic, d -> ids(d.partitions().get(0).replicas()).equals(List.of(1))
        && ids(d.partitions().get(0).isr()).equals(List.of(1)));
    assertEquals(1, whole.partitions().get(0).leader().id());
    TopicPartition tp = new TopicPartition(topic, 0);
    assertEquals(3000, admin.listOffsets(Map.of(tp, OffsetSpec.latest())).partitionResult(tp).get().offset());

    long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
    while (true) {
      ConfigEntry rate = kafkaConfig(ConfigResource.Type.BROKER, "2").get("leader.replication.throttled.rate");
      ConfigEntry replicas = kafkaConfig(ConfigResource.Type.TOPIC, topic).get("leader.replication.throttled.replicas");
      boolean cleared = (rate == null || rate.source() != ConfigEntry.ConfigSource.DYNAMIC_BROKER_CONFIG)
          && (replicas == null || replicas.source() != ConfigEntry.ConfigSource.DYNAMIC_TOPIC_CONFIG);
      if (cleared) {
        break;
      }
      assertTrue(System.nanoTime() < end, "the throttle was not cleared: " + rate + ", " + replicas);
      Thread.sleep(250);
    }
  }

  @Test
  void deletingRecordsMovesTheLogStartAndABrowseFromEarliestStartsThere() throws Exception {
    String topic = topic("delete", Map.of(), List.of(1, 2, 3), List.of(2, 3, 1));
    produce(topic, 0, 10, 10);
    produce(topic, 1, 3, 10);
    Api.Reply deleted = agent.api.post(path("/topics/" + topic + "/delete-records"), Map.of("0", 4, "1", 3));
    assertEquals(200, deleted.status(), deleted.body());
    assertEquals(4, deleted.json().get("0").asLong(), deleted.body());
    assertEquals(3, deleted.json().get("1").asLong(), deleted.body());
    for (int[] expected : new int[][] {{0, 4}, {1, 3}}) {
      TopicPartition tp = new TopicPartition(topic, expected[0]);
      assertEquals(expected[1], admin.listOffsets(Map.of(tp, OffsetSpec.earliest())).partitionResult(tp).get().offset());
    }
    Api.Reply browse = agent.api.get(agent.topic(topic) + "/messages?position=EARLIEST&partition=0&limit=50");
    assertEquals(200, browse.status(), browse.body());
    JsonNode records = browse.json().get("records");
    assertEquals(6, records.size(), browse.body());
    assertEquals(4, records.get(0).get("offset").asLong(), browse.body());

    record Case(String topic, Object body, int status, String inMessage) {}
    for (Case c : List.of(
        new Case(topic, Map.of("0", 3), 400, "holds offsets 4 to 10"),
        new Case(topic, Map.of("0", 11), 400, "not before 11"),
        new Case(topic, Map.of("2", 0), 400, "has no partition 2"),
        new Case(topic, Map.of("first", 0), 400, "“first”"),
        new Case(topic, Map.of(), 400, "at least one partition"),
        new Case(topic + "-gone", Map.of("0", 0), 404, "no topic"),
        new Case("__consumer_offsets", Map.of("0", 1), 403, "Nerio does not delete its records"))) {
      Api.Reply refused = agent.api.post(path("/topics/" + c.topic() + "/delete-records"), c.body());
      assertEquals(c.status(), refused.status(), c + ": " + refused.body());
      assertTrue(refused.json().get("message").asText().contains(c.inMessage()), c + ": " + refused.body());
    }
    TopicPartition tp = new TopicPartition(topic, 0);
    assertEquals(4, admin.listOffsets(Map.of(tp, OffsetSpec.earliest())).partitionResult(tp).get().offset());
  }
}
