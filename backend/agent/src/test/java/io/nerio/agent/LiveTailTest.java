package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.fasterxml.jackson.databind.JsonNode;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.clients.admin.NewPartitions;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The live tail's event stream against the real broker. */
class LiveTailTest {
  private static final Duration WAIT = Duration.ofSeconds(20);

  private static TopicAgent agent;
  private static TestTopics topics;
  private static KafkaProducer<byte[], byte[]> producer;

  @BeforeAll
  static void start() throws Exception {
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    topics = new TestTopics("tail");
    producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(), "acks", "all"),
        new ByteArraySerializer(), new ByteArraySerializer());
  }

  @AfterAll
  static void stop() throws Exception {
    for (AutoCloseable c : new AutoCloseable[] {producer, topics, agent}) {
      if (c != null) {
        c.close();
      }
    }
  }

  static String topic(int partitions) throws Exception {
    String name = topics.unique("t");
    topics.create(name, partitions, Map.of());
    return name;
  }

  static void write(String topic, int partition, String value) throws Exception {
    producer.send(new ProducerRecord<>(topic, partition, null, value.getBytes(StandardCharsets.UTF_8))).get(10, TimeUnit.SECONDS);
  }

  static String stream(String topic, String query) {
    return agent.agent.base() + agent.topic(topic) + "/messages/stream" + query;
  }

  /** Opens a tail and waits for its first event, which fixes where it starts. */
  static EventStreamClient follow(String topic, String query, String lastEventId) throws Exception {
    EventStreamClient client = EventStreamClient.open(stream(topic, query), lastEventId);
    assertEquals("position", client.next(WAIT).type());
    return client;
  }

  /** partition → next offset, as an event id names them. */
  static Map<Integer, Long> offsets(String id) {
    Map<Integer, Long> offsets = new TreeMap<>();
    for (String part : id.split(",")) {
      String[] pair = part.split(":");
      offsets.put(Integer.parseInt(pair[0]), Long.parseLong(pair[1]));
    }
    return offsets;
  }

  /** Checks that each partition's records arrive once, in offset order, and that every id points past its record. */
  static Map<Integer, List<String>> byPartition(List<EventStreamClient.Event> events) throws Exception {
    Map<Integer, List<String>> values = new TreeMap<>();
    Map<Integer, Long> last = new HashMap<>();
    for (EventStreamClient.Event event : events) {
      JsonNode record = event.json();
      int partition = record.get("partition").asInt();
      long offset = record.get("offset").asLong();
      if (last.containsKey(partition) && offset != last.get(partition) + 1) {
        fail("partition " + partition + " jumped from offset " + last.get(partition) + " to " + offset);
      }
      last.put(partition, offset);
      assertEquals(offset + 1, offsets(event.id()).get(partition), event.id());
      values.computeIfAbsent(partition, p -> new ArrayList<>()).add(record.get("value").asText());
    }
    return values;
  }

  static String awaitLogLine(String text, long seconds, String reason) throws Exception {
    return agent.awaitLogLine(text, seconds, reason);
  }

  static List<String> values(String prefix, int from, int to) {
    List<String> values = new ArrayList<>();
    for (int i = from; i < to; i++) {
      values.add(prefix + i);
    }
    return values;
  }

  @Test
  void followsEveryPartitionFromItsEndInOrder() throws Exception {
    String topic = topic(3);
    for (int p = 0; p < 3; p++) {
      write(topic, p, "before");
    }
    try (EventStreamClient tail = follow(topic, "", null)) {
      for (int i = 0; i < 10; i++) {
        for (int p = 0; p < 3; p++) {
          write(topic, p, "p" + p + "-" + i);
        }
      }
      List<EventStreamClient.Event> events = tail.messages(30, WAIT);
      Map<Integer, List<String>> values = byPartition(events);
      for (int p = 0; p < 3; p++) {
        assertEquals(values("p" + p + "-", 0, 10), values.get(p));
      }
      JsonNode first = events.get(0).json();
      assertEquals("STRING", first.get("valueEncoding").asText());
      assertEquals("NULL", first.get("keyEncoding").asText());
      assertTrue(first.get("headers").isArray());
      assertEquals(Map.of(0, 11L, 1, 11L, 2, 11L), offsets(events.get(29).id()));
    }
  }

  @Test
  void followsOnePartitionOnly() throws Exception {
    String topic = topic(3);
    try (EventStreamClient tail = follow(topic, "?partition=1", null)) {
      for (int i = 0; i < 5; i++) {
        write(topic, 0, "other" + i);
        write(topic, 2, "other" + i);
        write(topic, 1, "mine" + i);
      }
      List<EventStreamClient.Event> events = tail.messages(5, WAIT);
      assertEquals(Map.of(1, values("mine", 0, 5)), byPartition(events));
      assertEquals(Map.of(1, 5L), offsets(events.get(4).id()), "the id names the followed partition only");
    }
  }

  @Test
  void picksUpNewPartitions() throws Exception {
    String topic = topic(1);
    try (EventStreamClient tail = follow(topic, "", null)) {
      topics.admin.createPartitions(Map.of(topic, NewPartitions.increaseTo(2))).all().get(30, TimeUnit.SECONDS);
      write(topic, 1, "in the new partition");
      write(topic, 0, "in the old one");
      Map<Integer, List<String>> values = byPartition(tail.messages(2, WAIT));
      assertEquals(Map.of(0, List.of("in the old one"), 1, List.of("in the new partition")), values);
    }
  }

  @Test
  void aTailEndsWhenItsTopicIsDeleted() throws Exception {
    for (String query : List.of("", "?partition=0")) {
      String topic = topic(1);
      try (EventStreamClient tail = follow(topic, query, null)) {
        long linesBefore = agent.agent.output().lines().count();
        topics.admin.deleteTopics(List.of(topic)).all().get(30, TimeUnit.SECONDS);
        // The stream says why it ends, once, with the error body's sentence.
        EventStreamClient.Event ended = tail.next(Duration.ofSeconds(10));
        assertEquals("error", ended.type(), ended.data());
        assertTrue(ended.json().get("message").asText().contains("“" + topic + "” does not exist"), ended.data());
        String line = awaitLogLine("live tail of topic " + topic + " closed after 0 events; ", 20,
            "the tail" + query + " of a deleted topic is still open");
        assertFalse(line.contains("the client left"), line);
        // The client's failing fetches of the gone topic do not flood the log.
        long added = agent.agent.output().lines().count() - linesBefore;
        assertTrue(added < 30, added + " log lines for one deleted topic:\n" + agent.agent.output());
      }
    }
  }

  @Test
  void aDisconnectClosesTheConsumer() throws Exception {
    String topic = topic(1);
    EventStreamClient tail = follow(topic, "", null);
    write(topic, 0, "seen");
    tail.messages(1, WAIT);
    tail.close();
    awaitLogLine("live tail of topic " + topic + " closed after 1 events; the client left", 15,
        "the agent did not close the tail within 15 s");
  }

  @Test
  void resumesFromTheLastEventIdWithoutLossOrRepeats() throws Exception {
    String topic = topic(2);
    String lastId;
    try (EventStreamClient first = follow(topic, "", null)) {
      for (int i = 0; i < 5; i++) {
        write(topic, 0, "a" + i);
        write(topic, 1, "b" + i);
      }
      lastId = first.messages(10, WAIT).get(9).id();
    }
    // Written while no client was connected.
    for (int i = 5; i < 8; i++) {
      write(topic, 0, "a" + i);
      write(topic, 1, "b" + i);
    }
    try (EventStreamClient resumed = follow(topic, "", lastId)) {
      for (int i = 8; i < 10; i++) {
        write(topic, 0, "a" + i);
        write(topic, 1, "b" + i);
      }
      List<EventStreamClient.Event> events = resumed.messages(10, WAIT);
      assertEquals(Map.of(0, values("a", 5, 10), 1, values("b", 5, 10)), byPartition(events));
      lastId = events.get(9).id();
    }
    // A client dropped before any record arrived resumes from the position event it got on opening.
    String quietId;
    try (EventStreamClient quiet = EventStreamClient.open(stream(topic, ""), lastId)) {
      quietId = quiet.next(WAIT).id();
    }
    write(topic, 1, "b10");
    try (EventStreamClient resumed = follow(topic, "", quietId)) {
      write(topic, 0, "a10");
      assertEquals(Map.of(0, List.of("a10"), 1, List.of("b10")), byPartition(resumed.messages(2, WAIT)));
    }
  }

  @Test
  void anIdNamingOtherPartitionsStartsTheUnnamedOnesAtTheEnd() throws Exception {
    String topic = topic(2);
    for (int i = 0; i < 3; i++) {
      write(topic, 0, "old-a" + i);
      write(topic, 1, "old-b" + i);
    }
    // 99 does not exist and is ignored; 1 is not named, so it starts at its end; 0 goes on from offset 1.
    try (EventStreamClient resumed = follow(topic, "", "99:0,0:1")) {
      write(topic, 1, "new-b");
      Map<Integer, List<String>> values = byPartition(resumed.messages(3, WAIT));
      assertEquals(Map.of(0, List.of("old-a1", "old-a2"), 1, List.of("new-b")), values);
    }
    try (EventStreamClient unknown = EventStreamClient.open(stream(topic, ""), "99:0")) {
      EventStreamClient.Event opened = unknown.next(WAIT);
      assertEquals("position", opened.type());
      assertEquals(Map.of(0, 3L, 1, 4L), offsets(opened.id()), "a new tail's start: the end of every partition");
    }
  }

  @Test
  void refusesBadStreamsBeforeStreaming() throws Exception {
    String topic = topic(2);
    Api.Reply badPartition = agent.api.get(agent.topic(topic) + "/messages/stream?partition=2");
    assertEquals(400, badPartition.status(), badPartition.body());
    assertTrue(badPartition.json().get("message").asText().contains("has no partition 2; its partitions are 0 to 1"));
    Api.Reply missing = agent.api.get(agent.topic(topics.unique("missing")) + "/messages/stream");
    assertEquals(404, missing.status(), missing.body());
  }
}
