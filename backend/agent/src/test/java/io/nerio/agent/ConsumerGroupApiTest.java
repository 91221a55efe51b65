package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import java.util.function.Predicate;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.admin.RecordsToDelete;
import org.apache.kafka.clients.consumer.ConsumerConfig;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.clients.consumer.OffsetAndMetadata;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerConfig;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.serialization.ByteArrayDeserializer;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** The consumer-group endpoints against the real broker, with real consumers of both group protocols. */
class ConsumerGroupApiTest {
  /** Recent enough that retention keeps the records. */
  private static final long T0 = System.currentTimeMillis() / 1000 * 1000 - 3_600_000;
  /** In every group and topic name of this run, so that the run can remove what it made from the shared broker. */
  private static final String RUN = UUID.randomUUID().toString().substring(0, 6);
  private static TopicAgent agent;
  private static Api api;
  private static Admin admin;
  private static KafkaProducer<byte[], byte[]> producer;
  private static String groups;
  private static String topics;
  /** Ten records a partition with timestamps T0, T0+1 s, …; the log of partition 0 starts at 3. */
  private static String resetTopic;

  @BeforeAll
  static void start() throws Exception {
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    api = agent.api;
    groups = "/api/v1/clusters/" + agent.clusterId + "/consumer-groups";
    topics = agent.topics();
    admin = Admin.create(Map.of("bootstrap.servers", LocalKafka.plaintext()));
    producer = new KafkaProducer<>(Map.of(ProducerConfig.BOOTSTRAP_SERVERS_CONFIG, LocalKafka.plaintext(),
        ProducerConfig.ACKS_CONFIG, "all"), new ByteArraySerializer(), new ByteArraySerializer());

    resetTopic = topic(2);
    for (int p = 0; p < 2; p++) {
      for (int i = 0; i < 10; i++) {
        producer.send(new ProducerRecord<>(resetTopic, p, T0 + i * 1000L, null, new byte[] {(byte) i}));
      }
    }
    producer.flush();
    admin.deleteRecords(Map.of(new TopicPartition(resetTopic, 0), RecordsToDelete.beforeOffset(3))).all()
        .get(20, TimeUnit.SECONDS);
  }

  @AfterAll
  static void stop() throws Exception {
    if (producer != null) {
      producer.close();
    }
    if (admin != null) {
      List<String> made = admin.listGroups().all().get(20, TimeUnit.SECONDS).stream()
          .map(g -> g.groupId()).filter(id -> id.contains(RUN)).toList();
      admin.deleteConsumerGroups(made).all().get(20, TimeUnit.SECONDS);
      admin.deleteTopics(admin.listTopics().names().get(20, TimeUnit.SECONDS).stream().filter(t -> t.contains(RUN)).toList())
          .all().get(20, TimeUnit.SECONDS);
      admin.close();
    }
    if (agent != null) {
      agent.close();
    }
  }

  // --- live groups ---

  @ParameterizedTest(name = "{0} protocol")
  @ValueSource(strings = {"classic", "consumer"})
  void liveGroupShowsMembersLagAndIsProtectedUntilItsConsumersStop(String protocol) throws Exception {
    String topic = topic(2);
    produce(topic, 0, 10);
    produce(topic, 1, 5);
    String group = unique("live-" + protocol);
    String type = protocol.equals("classic") ? "CLASSIC" : "CONSUMER";

    try (KafkaConsumer<byte[], byte[]> consumer = consumer(group, protocol)) {
      consumer.subscribe(List.of(topic));
      int read = 0;
      long until = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
      while (read < 15 && System.nanoTime() < until) {
        read += consumer.poll(Duration.ofMillis(200)).count();
      }
      assertEquals(15, read, "every produced record is consumed");
      // Partition 0 is committed 3 short of its end; partition 1 is assigned but never committed.
      consumer.commitSync(Map.of(new TopicPartition(topic, 0), new OffsetAndMetadata(7)));
      String memberId = consumer.groupMetadata().memberId();

      JsonNode detail = awaitDetail(group, d -> d.get("state").asText().equals("STABLE") && d.get("members").size() == 1);
      assertEquals(group, detail.get("groupId").asText());
      assertEquals(type, detail.get("type").asText());
      assertEquals(1, detail.get("coordinator").asInt());
      assertEquals(3, detail.get("totalLag").asLong());
      JsonNode member = detail.get("members").get(0);
      assertEquals(memberId, member.get("memberId").asText());
      assertEquals("nerio-test-" + group, member.get("clientId").asText());
      assertTrue(member.get("groupInstanceId").isNull());
      assertEquals(List.of(topic + "/0", topic + "/1"), refs(member.get("assignment")));

      JsonNode p0 = detail.get("partitions").get(0);
      JsonNode p1 = detail.get("partitions").get(1);
      assertEquals(2, detail.get("partitions").size());
      assertEquals(List.of(7L, 0L, 10L, 3L), List.of(p0.get("committedOffset").asLong(), p0.get("logStartOffset").asLong(),
          p0.get("logEndOffset").asLong(), p0.get("lag").asLong()));
      assertTrue(p1.get("committedOffset").isNull(), "no commit on partition 1");
      assertTrue(p1.get("lag").isNull(), "no lag without a committed offset");
      assertEquals(5, p1.get("logEndOffset").asLong());
      for (JsonNode p : List.of(p0, p1)) {
        assertEquals(memberId, p.get("memberId").asText(), "each assignment names its owner");
        assertEquals("nerio-test-" + group, p.get("clientId").asText());
      }

      JsonNode row = onlyRow(api.get(groups + "?search=" + enc(group)).json());
      assertEquals(List.of(type, "STABLE", "1", "1", "3"), List.of(row.get("type").asText(), row.get("state").asText(),
          row.get("members").asText(), row.get("topics").asText(), row.get("lag").asText()));

      JsonNode consumers = api.get(topics + "/" + enc(topic) + "/consumer-groups").json();
      assertFalse(consumers.get("truncated").asBoolean());
      JsonNode consuming = consumers.get("groups").get(0);
      assertEquals(1, consumers.get("groups").size());
      assertEquals(List.of(group, "STABLE", "1", "1", "3"), List.of(consuming.get("groupId").asText(),
          consuming.get("state").asText(), consuming.get("members").asText(), consuming.get("partitions").asText(),
          consuming.get("lag").asText()));

      // A preview works for an active group; applying, deleting offsets and deleting the group are refused.
      Api.Reply preview = api.post(groups + "/" + enc(group) + "/offsets/reset", reset("EARLIEST", topic, null, true));
      assertEquals(200, preview.status(), preview.body());
      assertEquals(2, preview.json().get("changes").size());
      for (Api.Reply refused : List.of(
          api.post(groups + "/" + enc(group) + "/offsets/reset", reset("EARLIEST", topic, null, false)),
          api.delete(groups + "/" + enc(group)),
          api.delete(groups + "/" + enc(group) + "/offsets?topic=" + enc(topic)))) {
        assertEquals(409, refused.status(), refused.body());
        String message = refused.json().get("message").asText();
        assertTrue(message.contains(group) && message.contains("Stop its consumers"), message);
      }
      assertEquals(7, committed(group).get(new TopicPartition(topic, 0)), "nothing moved");
    }

    JsonNode empty = awaitDetail(group, d -> d.get("state").asText().equals("EMPTY"));
    assertEquals(0, empty.get("members").size());
    assertTrue(empty.get("partitions").get(0).get("memberId").isNull(), "unassigned once the consumer left");

    assertEquals(204, api.delete(groups + "/" + enc(group) + "/offsets?topic=" + enc(topic)).status());
    assertTrue(committed(group).isEmpty());
    assertEquals(204, api.delete(groups + "/" + enc(group)).status());
    assertEquals(404, api.get(groups + "/" + enc(group)).status());
  }

  @Test
  void lagIsNeverNegativeAndTopicsCountEveryConsumedTopic() throws Exception {
    String other = topic(1);
    produce(other, 0, 4);
    String group = unique("past-end");
    // An offset past the end, as a truncated or re-created topic leaves it.
    commit(group, Map.of(new TopicPartition(resetTopic, 1), 500L, new TopicPartition(other, 0), 1L));

    JsonNode detail = api.get(groups + "/" + enc(group)).json();
    assertEquals(3, detail.get("totalLag").asLong(), "0 on the topic committed past its end, 3 on the other");
    assertEquals("CLASSIC", detail.get("type").asText(), "an offsets-only group is a classic group");
    assertEquals("EMPTY", detail.get("state").asText());
    List<String> order = new ArrayList<>();
    detail.get("partitions").forEach(p -> order.add(p.get("topic").asText() + "/" + p.get("partition").asInt()
        + ":" + p.get("lag").asLong()));
    assertEquals(sorted(List.of(resetTopic + "/1:0", other + "/0:3")), order);

    JsonNode row = onlyRow(api.get(groups + "?search=" + enc(group.toUpperCase())).json());
    assertEquals(2, row.get("topics").asInt());
    assertEquals(3, row.get("lag").asLong());
  }

  // --- resets ---

  static List<Arguments> strategies() {
    // Partition 0 holds offsets 3 to 10 and the group committed 5 there; partition 1 holds 0 to 10, uncommitted.
    return List.of(
        Arguments.of("EARLIEST", null, Map.of(0, 3L, 1, 0L)),
        Arguments.of("LATEST", null, Map.of(0, 10L, 1, 10L)),
        Arguments.of("TIMESTAMP", T0 + 4_500, Map.of(0, 5L, 1, 5L)),
        Arguments.of("TIMESTAMP", T0 + 1_000, Map.of(0, 3L, 1, 1L)),
        Arguments.of("TIMESTAMP", T0 + 60_000, Map.of(0, 10L, 1, 10L)),
        Arguments.of("OFFSET", 4L, Map.of(0, 4L, 1, 4L)),
        Arguments.of("OFFSET", 1L, Map.of(0, 3L, 1, 1L)),
        Arguments.of("OFFSET", 50L, Map.of(0, 10L, 1, 10L)),
        Arguments.of("SHIFT_BY", 2L, Map.of(0, 7L)),
        Arguments.of("SHIFT_BY", -100L, Map.of(0, 3L)),
        Arguments.of("SHIFT_BY", 100L, Map.of(0, 10L)));
  }

  @ParameterizedTest(name = "{0} {1}")
  @MethodSource("strategies")
  void eachStrategyPreviewsThenCommitsExactlyThePreview(String strategy, Long value, Map<Integer, Long> expected)
      throws Exception {
    String group = unique("reset-" + strategy.toLowerCase());
    TopicPartition p0 = new TopicPartition(resetTopic, 0);
    commit(group, Map.of(p0, 5L));
    ObjectNode request = reset(strategy, resetTopic, null, true);
    switch (strategy) {
      case "TIMESTAMP" -> request.put("timestamp", value);
      case "OFFSET" -> request.put("offset", value);
      case "SHIFT_BY" -> request.put("shiftBy", value);
      default -> { }
    }

    Api.Reply preview = api.post(groups + "/" + enc(group) + "/offsets/reset", request);
    assertEquals(200, preview.status(), preview.body());
    Map<Integer, Long> previewed = new HashMap<>();
    for (JsonNode change : preview.json().get("changes")) {
      assertEquals(resetTopic, change.get("topic").asText());
      int partition = change.get("partition").asInt();
      previewed.put(partition, change.get("newOffset").asLong());
      assertEquals(partition == 0 ? "5" : "null", change.get("previousOffset").asText());
    }
    assertEquals(expected, previewed);
    assertEquals(Map.of(p0, 5L), committed(group), "a preview commits nothing");

    request.put("dryRun", false);
    Api.Reply applied = api.post(groups + "/" + enc(group) + "/offsets/reset", request);
    assertEquals(200, applied.status(), applied.body());
    assertEquals(preview.json(), applied.json(), "the applied reset is the previewed one");
    Map<TopicPartition, Long> after = new HashMap<>();
    expected.forEach((partition, offset) -> after.put(new TopicPartition(resetTopic, partition), offset));
    assertEquals(after, committed(group));
  }

  @Test
  void scopesPickTheirPartitions() throws Exception {
    String other = topic(1);
    produce(other, 0, 6);
    String group = unique("scopes");
    commit(group, Map.of(new TopicPartition(resetTopic, 0), 5L, new TopicPartition(other, 0), 2L));
    String path = groups + "/" + enc(group) + "/offsets/reset";

    // No topic: every partition the group has a position on, across topics.
    ObjectNode all = reset("LATEST", null, null, true);
    assertEquals(sorted(List.of(resetTopic + "/0:5->10", other + "/0:2->6")), changes(api.post(path, all)));

    // One partition of one topic, which the group has never consumed.
    ObjectNode one = reset("OFFSET", resetTopic, 1, true);
    one.put("offset", 4);
    assertEquals(List.of(resetTopic + "/1:null->4"), changes(api.post(path, one)));

    // A shift where nothing is committed has nothing to move.
    ObjectNode shift = reset("SHIFT_BY", resetTopic, 1, true);
    shift.put("shiftBy", -1);
    assertEquals(List.of(), changes(api.post(path, shift)));

    ObjectNode missing = reset("EARLIEST", resetTopic, 9, true);
    Api.Reply noPartition = api.post(path, missing);
    assertEquals(400, noPartition.status(), noPartition.body());
    assertTrue(noPartition.json().get("message").asText().contains("no partition 9"));
    Api.Reply noTopic = api.post(path, reset("EARLIEST", unique("no-such-topic"), null, true));
    assertEquals(404, noTopic.status(), noTopic.body());
  }

  static List<Arguments> badResets() {
    ObjectNode noStrategy = reset(null, null, null, true);
    ObjectNode unknown = reset("NEWEST", null, null, true);
    ObjectNode twoTopics = reset("EARLIEST", null, null, true);
    twoTopics.putArray("topics").add("a").add("b");
    ObjectNode partitionAlone = reset("EARLIEST", null, 0, true);
    ObjectNode noShift = reset("SHIFT_BY", "a", null, true);
    ObjectNode zeroShift = reset("SHIFT_BY", "a", null, true);
    zeroShift.put("shiftBy", 0);
    ObjectNode noOffset = reset("OFFSET", "a", null, true);
    ObjectNode negativeOffset = reset("OFFSET", "a", null, true);
    negativeOffset.put("offset", -1);
    ObjectNode noTime = reset("TIMESTAMP", "a", null, true);
    ObjectNode noDryRun = reset("EARLIEST", "a", null, true);
    noDryRun.putNull("dryRun");
    ObjectNode fractionOffset = reset("OFFSET", "a", null, true);
    fractionOffset.put("offset", 1.5);
    ObjectNode fractionPartition = reset("EARLIEST", "a", null, true);
    fractionPartition.put("partition", 0.5);
    return List.of(
        Arguments.of("no strategy", noStrategy, "Choose a reset strategy"),
        Arguments.of("unknown strategy", unknown, "“NEWEST” is not a reset strategy"),
        Arguments.of("two topics", twoTopics, "one topic"),
        Arguments.of("partition without topic", partitionAlone, "needs a topic"),
        Arguments.of("shift missing", noShift, "non-zero amount"),
        Arguments.of("shift of 0", zeroShift, "non-zero amount"),
        Arguments.of("offset missing", noOffset, "offset of 0 or more"),
        Arguments.of("negative offset", negativeOffset, "offset of 0 or more"),
        Arguments.of("timestamp missing", noTime, "needs a time"),
        Arguments.of("dry run flag missing", noDryRun, "dryRun must be true or false"),
        Arguments.of("fraction of an offset", fractionOffset, "The field “offset” must be a whole number."),
        Arguments.of("fraction of a partition", fractionPartition, "The field “partition” must be a whole number."),
        Arguments.of("invalid topic name", reset("EARLIEST", "..", null, true), "“..” is not a valid topic name"));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("badResets")
  void badResetRequestsAreRefusedWithASentence(String label, ObjectNode request, String expected) throws Exception {
    String group = unique("bad");
    Api.Reply reply = api.post(groups + "/" + enc(group) + "/offsets/reset", request);
    assertEquals(400, reply.status(), reply.body());
    String message = reply.json().get("message").asText();
    assertTrue(message.contains(expected), message);
  }

  @Test
  void aRepeatedDryRunFlagIsRefusedAndCommitsNothing() throws Exception {
    // Were the last "dryRun" to win, this would be a real reset to the earliest offset.
    String group = unique("repeated-flag");
    commit(group, Map.of(new TopicPartition(resetTopic, 1), 6L));
    String body = "{\"strategy\":\"EARLIEST\",\"topics\":[\"" + resetTopic + "\"],\"partition\":null,"
        + "\"dryRun\":true,\"dryRun\":false}";
    Api.Reply reply = api.post(groups + "/" + enc(group) + "/offsets/reset", body);
    assertEquals(400, reply.status(), reply.body());
    assertEquals("The field “dryRun” appears more than once in the request body; send each field once.",
        reply.json().get("message").asText());
    assertEquals(Map.of(new TopicPartition(resetTopic, 1), 6L), committed(group));
  }

  // --- ids, missing groups, the topic's consumers ---

  @Test
  void groupIdsWithSlashesAndSpacesTravelAsOnePathSegment() throws Exception {
    String group = unique("team/a b");
    commit(group, Map.of(new TopicPartition(resetTopic, 1), 4L));

    Api.Reply detail = api.get(groups + "/" + enc(group));
    assertEquals(200, detail.status(), detail.body());
    assertEquals(group, detail.json().get("groupId").asText());
    assertEquals(group, onlyRow(api.get(groups + "?search=" + enc(group)).json()).get("groupId").asText());
    Api.Reply shifted = api.post(groups + "/" + enc(group) + "/offsets/reset", reset("SHIFT_BY", resetTopic, 1, false)
        .put("shiftBy", 1));
    assertEquals(List.of(resetTopic + "/1:4->5"), changes(shifted));
    assertEquals(204, api.delete(groups + "/" + enc(group)).status());
    assertEquals(404, api.get(groups + "/" + enc(group)).status());
  }

  @Test
  void missingGroupsAndTopicsAnswer404AndAListPagesInIdOrder() throws Exception {
    String ghost = unique("ghost");
    String noTopic = unique("no-topic");
    // Each answer names what it did not find.
    for (Map.Entry<Api.Reply, String> missing : List.of(Map.entry(api.get(groups + "/" + enc(ghost)), ghost),
        Map.entry(api.delete(groups + "/" + enc(ghost)), ghost),
        Map.entry(api.get(topics + "/" + enc(noTopic) + "/consumer-groups"), noTopic))) {
      Api.Reply reply = missing.getKey();
      assertEquals(404, reply.status(), reply.body());
      assertTrue(reply.json().get("message").asText().contains("“" + missing.getValue() + "”"), reply.body());
    }

    String quiet = topic(1);
    Api.Reply noneReply = api.get(topics + "/" + enc(quiet) + "/consumer-groups");
    assertEquals(200, noneReply.status(), noneReply.body());
    JsonNode none = noneReply.json();
    assertEquals(0, none.get("groups").size());
    assertFalse(none.get("truncated").asBoolean());

    String prefix = unique("paged");
    List<String> ids = new ArrayList<>();
    for (int i = 0; i < 5; i++) {
      ids.add(prefix + "-" + i);
      commit(prefix + "-" + i, Map.of(new TopicPartition(quiet, 0), 0L));
    }
    JsonNode second = api.get(groups + "?search=" + enc(prefix) + "&page=1&size=2").json();
    assertEquals(5, second.get("totalElements").asInt());
    List<String> got = new ArrayList<>();
    second.get("content").forEach(r -> got.add(r.get("groupId").asText()));
    assertEquals(ids.subList(2, 4), got);

    JsonNode consumers = api.get(topics + "/" + enc(quiet) + "/consumer-groups").json();
    List<String> consuming = new ArrayList<>();
    consumers.get("groups").forEach(g -> consuming.add(g.get("groupId").asText()));
    assertEquals(ids, consuming);
  }

  // --- helpers ---

  private static String unique(String name) {
    return "nerio-groups-" + name + "-" + RUN + UUID.randomUUID().toString().substring(0, 6);
  }

  private static String enc(String segment) {
    return URLEncoder.encode(segment, StandardCharsets.UTF_8).replace("+", "%20");
  }

  /** A new topic, once the broker answers for it: creation is acknowledged a moment before its metadata has it. */
  private static String topic(int partitions) throws Exception {
    String name = unique("topic");
    admin.createTopics(List.of(new NewTopic(name, partitions, (short) 1))).all().get(20, TimeUnit.SECONDS);
    long until = System.nanoTime() + TimeUnit.SECONDS.toNanos(20);
    while (api.get(topics + "/" + enc(name)).status() != 200) {
      if (System.nanoTime() > until) {
        fail("the agent does not see the new topic " + name);
      }
      Thread.sleep(50);
    }
    return name;
  }

  private static void produce(String topic, int partition, int count) throws Exception {
    for (int i = 0; i < count; i++) {
      producer.send(new ProducerRecord<>(topic, partition, null, new byte[] {(byte) i}));
    }
    producer.flush();
  }

  private static void commit(String group, Map<TopicPartition, Long> offsets) throws Exception {
    Map<TopicPartition, OffsetAndMetadata> commits = new HashMap<>();
    offsets.forEach((tp, offset) -> commits.put(tp, new OffsetAndMetadata(offset)));
    admin.alterConsumerGroupOffsets(group, commits).all().get(20, TimeUnit.SECONDS);
  }

  private static Map<TopicPartition, Long> committed(String group) throws Exception {
    Map<TopicPartition, Long> offsets = new HashMap<>();
    admin.listConsumerGroupOffsets(group).partitionsToOffsetAndMetadata().get(20, TimeUnit.SECONDS)
        .forEach((tp, offset) -> {
          if (offset != null) {
            offsets.put(tp, offset.offset());
          }
        });
    return offsets;
  }

  private static KafkaConsumer<byte[], byte[]> consumer(String group, String protocol) {
    Map<String, Object> config = new HashMap<>();
    config.put(ConsumerConfig.BOOTSTRAP_SERVERS_CONFIG, LocalKafka.plaintext());
    config.put(ConsumerConfig.GROUP_ID_CONFIG, group);
    config.put(ConsumerConfig.GROUP_PROTOCOL_CONFIG, protocol);
    config.put(ConsumerConfig.CLIENT_ID_CONFIG, "nerio-test-" + group);
    config.put(ConsumerConfig.AUTO_OFFSET_RESET_CONFIG, "earliest");
    config.put(ConsumerConfig.ENABLE_AUTO_COMMIT_CONFIG, false);
    return new KafkaConsumer<>(config, new ByteArrayDeserializer(), new ByteArrayDeserializer());
  }

  static ObjectNode reset(String strategy, String topic, Integer partition, boolean dryRun) {
    ObjectNode request = Api.JSON.createObjectNode();
    request.put("strategy", strategy);
    if (topic == null) {
      request.putArray("topics");
    } else {
      request.putArray("topics").add(topic);
    }
    request.put("partition", partition);
    request.putNull("offset");
    request.putNull("timestamp");
    request.putNull("shiftBy");
    request.put("dryRun", dryRun);
    return request;
  }

  private static JsonNode awaitDetail(String group, Predicate<JsonNode> condition) throws Exception {
    long until = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
    JsonNode last = null;
    while (System.nanoTime() < until) {
      Api.Reply reply = api.get(groups + "/" + enc(group));
      if (reply.status() == 200) {
        last = reply.json();
        if (condition.test(last)) {
          return last;
        }
      }
      Thread.sleep(250);
    }
    fail("the group never reached the expected state; last seen: " + last);
    return null;
  }

  private static JsonNode onlyRow(JsonNode page) {
    assertEquals(1, page.get("totalElements").asInt(), page.toString());
    return page.get("content").get(0);
  }

  private static List<String> refs(JsonNode assignment) {
    List<String> refs = new ArrayList<>();
    assignment.forEach(a -> refs.add(a.get("topic").asText() + "/" + a.get("partition").asInt()));
    return refs;
  }

  private static List<String> changes(Api.Reply reply) {
    assertEquals(200, reply.status(), reply.body());
    List<String> changes = new ArrayList<>();
    reply.json().get("changes").forEach(c -> changes.add(c.get("topic").asText() + "/" + c.get("partition").asInt() + ":"
        + c.get("previousOffset").asText() + "->" + c.get("newOffset").asLong()));
    return changes;
  }

  private static List<String> sorted(List<String> values) {
    List<String> copy = new ArrayList<>(values);
    copy.sort(null);
    return copy;
  }
}
