package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import io.nerio.agent.TestTopics.Pair;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.header.internals.RecordHeaders;
import org.apache.kafka.common.serialization.ByteArrayDeserializer;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Topic copies against the real local broker: what they carry over, and how they end. */
class TopicCopyApiTest {
  /** Slow enough that a test can act while a copy of a few thousand records runs. */
  private static final String SLOW_RATE = "500";
  private static TopicAgent agent;
  private static TopicAgent slow;
  private static TestTopics topics;

  @BeforeAll
  static void start() throws Exception {
    topics = new TestTopics("copies");
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    slow = TopicAgent.start(LocalKafka.plaintext(), Map.of("NERIO_AGENT_COPY_RATE", SLOW_RATE));
  }

  @AfterAll
  static void stop() throws Exception {
    for (TopicAgent a : new TopicAgent[] {agent, slow}) {
      if (a != null) {
        a.close();
      }
    }
    if (topics != null) {
      topics.close();
    }
  }

  /**
   * {@code count} records spread over the partitions, each with its own key, two headers and a timestamp from
   * the past, so that a copy that rewrote any of them would show.
   */
  static void produce(String topic, int partitions, int count, int valueBytes) {
    long base = Instant.parse("2024-03-01T00:00:00Z").toEpochMilli();
    try (KafkaProducer<byte[], byte[]> producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "key.serializer", ByteArraySerializer.class.getName(), "value.serializer", ByteArraySerializer.class.getName(),
        "linger.ms", 20))) {
      for (int i = 0; i < count; i++) {
        RecordHeaders headers = new RecordHeaders();
        headers.add("seq", Integer.toString(i).getBytes(StandardCharsets.UTF_8));
        headers.add("origin", new byte[] {0, (byte) 0xff, (byte) i});
        byte[] value = new byte[valueBytes];
        value[0] = (byte) i;
        byte[] key = i % 7 == 0 ? null : ("key-" + i).getBytes(StandardCharsets.UTF_8);
        producer.send(new ProducerRecord<>(topic, (i * 31) % partitions, base + i * 1000L, key, value, headers));
      }
      producer.flush();
    }
  }

  /** A source holding {@code count} records and an empty target, each with its partition count. */
  static Pair pair(String what, int sourcePartitions, int targetPartitions, Map<String, String> targetConfigs,
      int count, int valueBytes) throws Exception {
    Pair pair = topics.pair(what, sourcePartitions, targetPartitions, targetConfigs);
    produce(pair.source(), sourcePartitions, count, valueBytes);
    return pair;
  }

  /** Every record of a topic, per partition in offset order, as text that shows key, value, headers and time. */
  static List<List<String>> readAll(String topic, int partitions) {
    List<List<String>> all = new ArrayList<>();
    try (KafkaConsumer<byte[], byte[]> consumer = new KafkaConsumer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "key.deserializer", ByteArrayDeserializer.class.getName(),
        "value.deserializer", ByteArrayDeserializer.class.getName()))) {
      for (int p = 0; p < partitions; p++) {
        TopicPartition tp = new TopicPartition(topic, p);
        consumer.assign(List.of(tp));
        consumer.seekToBeginning(List.of(tp));
        long end = consumer.endOffsets(List.of(tp)).get(tp);
        List<String> records = new ArrayList<>();
        while (consumer.position(tp) < end) {
          for (ConsumerRecord<byte[], byte[]> r : consumer.poll(Duration.ofMillis(500))) {
            StringBuilder text = new StringBuilder();
            text.append(r.timestamp()).append(' ').append(r.timestampType()).append(' ')
                .append(r.key() == null ? "null" : new String(r.key(), StandardCharsets.UTF_8)).append(' ')
                .append(java.util.Arrays.hashCode(r.value())).append('/').append(r.value().length);
            r.headers().forEach(h -> text.append(' ').append(h.key()).append('=').append(java.util.Arrays.toString(h.value())));
            records.add(text.toString());
          }
        }
        all.add(records);
      }
    }
    return all;
  }

  static JsonNode startCopy(TopicAgent on, String source, String target) throws Exception {
    Api.Reply started = on.api.post(on.copies(), Map.of("source", source, "target", target));
    assertEquals(202, started.status(), started.body());
    return started.json();
  }

  /** A copy on the slow agent, once it has copied some of its records. */
  static String copyUnderWay(Pair pair) throws Exception {
    String id = startCopy(slow, pair.source(), pair.target()).get("id").asText();
    slow.await(slow.copies() + "/" + id, 30, copy -> copy.get("copied").asLong() > 0);
    return id;
  }

  static JsonNode awaitEnd(TopicAgent on, String id, long seconds) throws Exception {
    return on.await(on.copies() + "/" + id, seconds, copy -> !copy.get("state").asText().equals("RUNNING"));
  }

  @Test
  void copiesEveryRecordIntoTheSamePartitionWithKeyHeadersAndTimestamp() throws Exception {
    Pair pair = pair("src", 3, 4, Map.of(), 3000, 40);
    String source = pair.source();
    String target = pair.target();

    JsonNode started = startCopy(agent, source, target);
    String id = started.get("id").asText();
    assertTrue(id.matches("[A-Za-z0-9._~-]+"), "the id needs no URL encoding: " + id);
    assertEquals(source, started.get("source").asText());
    assertEquals(3000, started.get("total").asLong());

    JsonNode done = awaitEnd(agent, id, 60);
    assertEquals("COMPLETED", done.get("state").asText(), done.toString());
    assertEquals(3000, done.get("copied").asLong());
    assertEquals(3000, done.get("total").asLong());
    assertEquals(1.0, done.get("progress").asDouble());
    assertTrue(done.get("error").isNull());
    Instant finished = Instant.parse(done.get("finishedAt").asText());
    assertTrue(Duration.between(finished, Instant.now()).abs().toMinutes() < 5, finished.toString());

    List<List<String>> copied = readAll(target, 4);
    assertEquals(readAll(source, 3), copied.subList(0, 3));
    assertEquals(List.of(), copied.get(3), "no record lands in a partition the source does not have");

    JsonNode into = agent.api.get(agent.copies() + "?target=" + target).json();
    assertEquals(1, into.size());
    assertEquals(id, into.get(0).get("id").asText());
    assertEquals(0, agent.api.get(agent.copies() + "?target=" + source).json().size(), "only copies into the topic");
  }

  /** A rename that copies the messages: the new topic at once, its copy, and the source still there. */
  static JsonNode renameCopying(TopicAgent on, String source, String target) throws Exception {
    Api.Reply renamed = on.api.post(on.topic(source) + "/rename", Map.of("newName", target, "copyMessages", true));
    assertEquals(201, renamed.status(), renamed.body());
    assertEquals(target, renamed.json().get("name").asText());
    JsonNode copies = on.api.get(on.copies() + "?target=" + target).json();
    assertEquals(1, copies.size(), copies.toString());
    assertTrue(copies.get(0).get("deletesSource").asBoolean(), copies.toString());
    return copies.get(0);
  }

  @Test
  void aRenameThatCopiesDeletesTheSourceOnlyOnceEveryMessageIsInTheNewTopic() throws Exception {
    String source = topics.unique("rename-src");
    String target = topics.unique("rename-dst");
    topics.createKeepingOldRecords(source, 2, Map.of());
    produce(source, 2, 1500, 20);
    List<List<String>> before = readAll(source, 2);

    JsonNode copy = renameCopying(agent, source, target);
    JsonNode done = awaitEnd(agent, copy.get("id").asText(), 60);
    assertEquals("COMPLETED", done.get("state").asText(), done.toString());
    assertTrue(done.get("error").isNull(), done.toString());
    // Completed means renamed: the source is gone by the time the copy says so.
    assertEquals(404, agent.api.get(agent.topic(source)).status());
    assertEquals(before, readAll(target, 2));
  }

  @Test
  void aRenameWhoseCopyEndsEarlyLeavesTheSource() throws Exception {
    for (String ending : List.of("cancelled", "target deleted")) {
      String source = topics.unique("rename-keep-src");
      String target = topics.unique("rename-keep-dst");
      topics.createKeepingOldRecords(source, 1, Map.of());
      produce(source, 1, 5000, 10);
      String id = renameCopying(slow, source, target).get("id").asText();
      slow.await(slow.copies() + "/" + id, 30, c -> c.get("copied").asLong() > 0);
      if (ending.equals("cancelled")) {
        assertEquals(200, slow.api.delete(slow.copies() + "/" + id).status());
      } else {
        topics.admin.deleteTopics(List.of(target)).all().get(30, TimeUnit.SECONDS);
      }
      JsonNode ended = awaitEnd(slow, id, 60);
      assertEquals(ending.equals("cancelled") ? "CANCELLED" : "FAILED", ended.get("state").asText(), ended.toString());
      Api.Reply kept = slow.api.get(slow.topic(source));
      assertEquals(200, kept.status(), ending + ": " + kept.body());
      assertEquals(5000, kept.json().get("totalMessages").asLong(), ending);
    }
  }

  @Test
  void copiesOnlyWhatTheSourceHeldAtTheStart() throws Exception {
    Pair pair = pair("snapshot", 2, 2, Map.of(), 1000, 10);
    String source = pair.source();
    String target = pair.target();
    String id = startCopy(slow, source, target).get("id").asText();
    produce(source, 2, 500, 10);
    JsonNode done = awaitEnd(slow, id, 60);
    assertEquals("COMPLETED", done.get("state").asText(), done.toString());
    assertEquals(1000, done.get("copied").asLong());
    assertEquals(1000, readAll(target, 2).stream().mapToInt(List::size).sum());
  }

  @Test
  void cancellingStopsACopyAndKeepsWhatItCopied() throws Exception {
    Pair pair = pair("cancel", 2, 2, Map.of(), 5000, 10);
    String id = copyUnderWay(pair);

    Api.Reply cancelled = slow.api.delete(slow.copies() + "/" + id);
    assertEquals(200, cancelled.status(), cancelled.body());
    JsonNode copy = cancelled.json();
    assertEquals("CANCELLED", copy.get("state").asText());
    long copied = copy.get("copied").asLong();
    assertTrue(copied > 0 && copied < 5000, copy.toString());
    assertTrue(copy.get("progress").asDouble() < 1.0);
    assertTrue(copy.hasNonNull("finishedAt"));

    Thread.sleep(1000);
    JsonNode later = slow.api.get(slow.copies() + "/" + id).json();
    assertEquals(copy, later, "a stopped copy does not change again");
    long inTarget = readAll(pair.target(), 2).stream().mapToInt(List::size).sum();
    assertTrue(inTarget >= copied && inTarget < 5000, inTarget + " records in the target, " + copied + " reported");
  }

  @Test
  void aTargetWithFewerPartitionsFailsTheCopy() throws Exception {
    Pair pair = pair("wide", 3, 2, Map.of(), 30, 10);
    String source = pair.source();
    String target = pair.target();
    JsonNode copy = awaitEnd(agent, startCopy(agent, source, target).get("id").asText(), 30);
    assertEquals("FAILED", copy.get("state").asText());
    assertTrue(copy.get("error").asText().contains("fewer than the 3 of “" + source + "”"), copy.toString());
    assertEquals(0, copy.get("copied").asLong());
    assertTrue(copy.hasNonNull("finishedAt"));
  }

  @Test
  void aTargetDeletedMidwayFailsTheCopy() throws Exception {
    Pair pair = pair("gone", 1, 1, Map.of(), 5000, 10);
    String target = pair.target();
    String id = copyUnderWay(pair);
    topics.admin.deleteTopics(List.of(target)).all().get(30, TimeUnit.SECONDS);

    JsonNode copy = awaitEnd(slow, id, 60);
    assertEquals("FAILED", copy.get("state").asText());
    assertTrue(copy.get("error").asText().contains("The target topic “" + target + "” was deleted"), copy.toString());
    assertTrue(copy.get("copied").asLong() < 5000);
  }

  @Test
  void deletingTheClusterConnectionEndsItsCopies() throws Exception {
    Pair pair = pair("orphan", 1, 1, Map.of(), 5000, 10);
    Api.Reply cluster = slow.api.post("/api/v1/clusters", Api.clusterRequest("Doomed", LocalKafka.plaintext(), "PLAINTEXT"));
    String copies = "/api/v1/clusters/" + cluster.json().get("id").asText() + "/topic-copies";
    Api.Reply started = slow.api.post(copies, Map.of("source", pair.source(), "target", pair.target()));
    assertEquals(202, started.status(), started.body());
    String copy = copies + "/" + started.json().get("id").asText();
    slow.await(copy, 30, c -> c.get("copied").asLong() > 0);

    assertEquals(204, slow.api.delete("/api/v1/clusters/" + cluster.json().get("id").asText()).status());
    JsonNode ended = slow.await(copy, 30, c -> !c.get("state").asText().equals("RUNNING"));
    assertEquals("FAILED", ended.get("state").asText());
    assertTrue(ended.get("error").asText().contains("connection was edited or deleted"), ended.toString());
    // The count is what the target acknowledged: records in flight when the connection went count once written.
    long inTarget = readAll(pair.target(), 1).get(0).size();
    assertEquals(inTarget, ended.get("copied").asLong(), ended.toString());
    assertTrue(ended.get("error").asText().contains(inTarget + " messages had been copied"), ended.toString());
  }

  @Test
  void aSecondRunningCopyIntoTheSameTargetIsRefused() throws Exception {
    Pair pair = pair("twice", 1, 1, Map.of(), 5000, 10);
    String other = topics.unique("twice-other");
    topics.createKeepingOldRecords(other, 1, Map.of());
    String id = copyUnderWay(pair);
    for (String source : List.of(pair.source(), other)) {
      Api.Reply second = slow.api.post(slow.copies(), Map.of("source", source, "target", pair.target()));
      assertEquals(409, second.status(), second.body());
      assertTrue(second.json().get("message").asText().contains("A copy into “" + pair.target() + "” is already running"),
          second.body());
    }
    assertEquals(1, slow.api.get(slow.copies() + "?target=" + pair.target()).json().size(), "no second copy was started");
    assertEquals("CANCELLED", slow.api.delete(slow.copies() + "/" + id).json().get("state").asText());
    // Once the first has ended, the target takes a copy again.
    String next = startCopy(slow, other, pair.target()).get("id").asText();
    assertEquals("COMPLETED", awaitEnd(slow, next, 30).get("state").asText());
  }

  @Test
  void aCopyInterruptedByAKillIsShownAfterTheRestartAndResumesWithoutDuplicates() throws Exception {
    Pair pair = pair("killed", 2, 2, Map.of(), 6000, 20);
    java.nio.file.Path state = java.nio.file.Files.createTempDirectory("nerio-copies-");
    String copy;
    try (AgentProcess first = AgentProcess.start(state, Map.of("NERIO_AGENT_COPY_RATE", SLOW_RATE))) {
      first.awaitReady();
      Api api = new Api(first);
      String cluster = api.post("/api/v1/clusters", Api.clusterRequest("Killed", LocalKafka.plaintext(), "PLAINTEXT"))
          .json().get("id").asText();
      String copies = "/api/v1/clusters/" + cluster + "/topic-copies";
      Api.Reply started = api.post(copies, Map.of("source", pair.source(), "target", pair.target()));
      assertEquals(202, started.status(), started.body());
      copy = copies + "/" + started.json().get("id").asText();
      long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
      while (api.get(copy).json().get("copied").asLong() < 2500 && System.nanoTime() < deadline) {
        Thread.sleep(100);
      }
      first.kill();
    }
    try (AgentProcess second = AgentProcess.start(state, Map.of())) {
      second.awaitReady();
      Api api = new Api(second);
      JsonNode failed = api.get(copy).json();
      assertEquals("FAILED", failed.get("state").asText(), failed.toString());
      long copied = failed.get("copied").asLong();
      assertTrue(copied > 0 && copied < 6000, failed.toString());
      assertEquals(String.format(java.util.Locale.ROOT, "The agent stopped during the copy: %,d of 6,000 copied.", copied),
          failed.get("error").asText());
      assertTrue(failed.get("resumable").asBoolean(), failed.toString());

      Api.Reply resumed = api.post(copy + "/resume", Map.of());
      assertEquals(202, resumed.status(), resumed.body());
      assertEquals("RUNNING", resumed.json().get("state").asText(), resumed.body());
      JsonNode done = null;
      long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
      while (System.nanoTime() < deadline) {
        done = api.get(copy).json();
        if (!done.get("state").asText().equals("RUNNING")) {
          break;
        }
        Thread.sleep(100);
      }
      assertEquals("COMPLETED", done.get("state").asText(), String.valueOf(done));
      assertEquals(6000, done.get("copied").asLong(), done.toString());
      assertEquals(readAll(pair.source(), 2), readAll(pair.target(), 2), "the target holds each record once, in order");

      Api.Reply again = api.post(copy + "/resume", Map.of());
      assertEquals(409, again.status(), again.body());
    }
  }

  @Test
  void aCopyIntoATargetThatHeldMessagesIsNotResumed() throws Exception {
    Pair pair = pair("full", 1, 1, Map.of(), 5000, 10);
    produce(pair.target(), 1, 3, 10);
    String id = copyUnderWay(pair);
    JsonNode cancelled = slow.api.delete(slow.copies() + "/" + id).json();
    assertEquals("CANCELLED", cancelled.get("state").asText());
    assertTrue(!cancelled.get("resumable").asBoolean(), cancelled.toString());
    Api.Reply resumed = slow.api.post(slow.copies() + "/" + id + "/resume", Map.of());
    assertEquals(409, resumed.status(), resumed.body());
    assertTrue(resumed.json().get("message").asText().contains("already held messages when this copy began"), resumed.body());
  }

  @Test
  void aRecordTheBrokerRefusesFailsTheCopy() throws Exception {
    Pair pair = pair("big", 1, 1, Map.of("max.message.bytes", "2048"), 5, 8192);
    String source = pair.source();
    String target = pair.target();
    JsonNode copy = awaitEnd(agent, startCopy(agent, source, target).get("id").asText(), 60);
    assertEquals("FAILED", copy.get("state").asText());
    String error = copy.get("error").asText();
    assertTrue(error.contains("“" + target + "”") && error.contains("larger than"), error);
    assertTrue(!error.contains("Exception"), "a sentence, not a class name: " + error);
  }

  @Test
  void refusesACopyIntoItselfOrBetweenMissingTopics() throws Exception {
    String topic = topics.unique("self");
    topics.create(topic, 1, Map.of());
    Api.Reply self = agent.api.post(agent.copies(), Map.of("source", topic, "target", topic));
    assertEquals(400, self.status(), self.body());
    assertTrue(self.json().get("message").asText().contains("cannot be copied into itself"));
    // Either end missing: refused before a copy starts, naming the topic that is not there.
    for (Map<String, String> ends : List.of(Map.of("source", topic + "-missing", "target", topic),
        Map.of("source", topic, "target", topic + "-missing"))) {
      Api.Reply missing = agent.api.post(agent.copies(), ends);
      assertEquals(404, missing.status(), missing.body());
      assertTrue(missing.json().get("message").asText().contains("“" + topic + "-missing”"), missing.body());
    }
    assertEquals(404, agent.api.get(agent.copies() + "/" + UUID.randomUUID()).status());
    assertEquals(0, agent.api.get(agent.copies() + "?target=" + topic).json().size());
  }

  @Test
  void listsCopiesIntoATopicNewestFirst() throws Exception {
    Pair pair = pair("order", 1, 1, Map.of(), 10, 10);
    String source = pair.source();
    String target = pair.target();
    List<String> ids = new ArrayList<>();
    for (int i = 0; i < 3; i++) {
      String id = startCopy(agent, source, target).get("id").asText();
      awaitEnd(agent, id, 30);
      ids.add(0, id);
    }
    List<String> listed = new ArrayList<>();
    agent.api.get(agent.copies() + "?target=" + target).json().forEach(c -> listed.add(c.get("id").asText()));
    assertEquals(ids, listed);
  }
}
