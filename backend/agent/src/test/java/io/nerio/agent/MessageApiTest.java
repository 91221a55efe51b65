package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;
import java.util.Map;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.header.internals.RecordHeader;
import org.apache.kafka.common.serialization.ByteArrayDeserializer;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Browse and produce against the real broker. */
class MessageApiTest {
  private static final long T0 = 1_700_000_000_000L;

  private static TopicAgent agent;
  private static Api api;
  private static TestTopics topics;
  private static KafkaProducer<byte[], byte[]> producer;
  /** 3 partitions; record j (0..29) holds "r{j}", lies in partition j % 3 and is stamped T0 + j seconds. */
  private static String spread;
  /** 2 partitions: partition 0 holds "old0".."old19" stamped T0.., partition 1 "new0".."new9" an hour later. */
  private static String skewed;

  @BeforeAll
  static void start() throws Exception {
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    api = agent.api;
    topics = new TestTopics("msg");
    producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(), "acks", "all"),
        new ByteArraySerializer(), new ByteArraySerializer());

    spread = topic("spread", 3, Map.of());
    for (int j = 0; j < 30; j++) {
      write(spread, j % 3, T0 + j * 1000L, "r" + j);
    }
    skewed = topic("skewed", 2, Map.of());
    for (int i = 0; i < 20; i++) {
      write(skewed, 0, T0 + i * 1000L, "old" + i);
    }
    for (int i = 0; i < 10; i++) {
      write(skewed, 1, T0 + 3_600_000L + i * 1000L, "new" + i);
    }
    producer.flush();
  }

  @AfterAll
  static void stop() throws Exception {
    for (AutoCloseable c : new AutoCloseable[] {producer, topics, agent}) {
      if (c != null) {
        c.close();
      }
    }
  }

  static String topic(String what, int partitions, Map<String, String> configs) throws Exception {
    String name = topics.unique(what);
    topics.createKeepingOldRecords(name, partitions, configs);
    return name;
  }

  static void write(String topic, int partition, long timestamp, String value) throws Exception {
    producer.send(new ProducerRecord<>(topic, partition, timestamp, null, value.getBytes(StandardCharsets.UTF_8))).get(10, TimeUnit.SECONDS);
  }

  static String messages(String topic) {
    return agent.topic(topic) + "/messages";
  }

  static Api.Reply browse(String topic, String query) throws Exception {
    return api.get(messages(topic) + "?" + query);
  }

  static List<String> values(JsonNode result) {
    List<String> values = new ArrayList<>();
    result.get("records").forEach(r -> values.add(r.get("value").asText()));
    return values;
  }

  static List<String> spreadValues(int from, int to) {
    List<String> values = new ArrayList<>();
    for (int j = from; j <= to; j++) {
      values.add("r" + j);
    }
    return values;
  }

  static Stream<Arguments> positions() {
    return Stream.of(
        Arguments.of("EARLIEST takes the oldest of all partitions", "spread", "position=EARLIEST&limit=5", spreadValues(0, 4), true),
        Arguments.of("EARLIEST with a limit equal to the range", "spread", "position=EARLIEST&limit=30", spreadValues(0, 29), false),
        Arguments.of("EARLIEST with a limit one short of the range", "spread", "position=EARLIEST&limit=29", spreadValues(0, 28), true),
        Arguments.of("LATEST takes the newest of all partitions", "spread", "position=LATEST&limit=5", spreadValues(25, 29), true),
        Arguments.of("LATEST with room to spare", "spread", "position=LATEST&limit=500", spreadValues(0, 29), false),
        Arguments.of("LATEST of one partition", "spread", "position=LATEST&limit=3&partition=1", List.of("r22", "r25", "r28"), true),
        Arguments.of("EARLIEST of one partition", "spread", "position=EARLIEST&limit=2&partition=2", List.of("r2", "r5"), true),
        Arguments.of("OFFSET in every partition", "spread", "position=OFFSET&offset=8&limit=10", spreadValues(24, 29), false),
        Arguments.of("OFFSET of one partition", "spread", "position=OFFSET&offset=9&limit=10&partition=0", List.of("r27"), false),
        Arguments.of("OFFSET past the end", "spread", "position=OFFSET&offset=100&limit=10", List.of(), false),
        Arguments.of("TIMESTAMP between records", "spread", "position=TIMESTAMP&timestamp=" + (T0 + 20_500) + "&limit=4", spreadValues(21, 24), true),
        Arguments.of("TIMESTAMP on a record", "spread", "position=TIMESTAMP&timestamp=" + (T0 + 27_000) + "&limit=10", spreadValues(27, 29), false),
        Arguments.of("TIMESTAMP after the last record", "spread", "position=TIMESTAMP&timestamp=" + (T0 + 99_000) + "&limit=10", List.of(), false),
        Arguments.of("LATEST is the newest of the topic, not of one partition", "skewed", "position=LATEST&limit=10",
            Stream.iterate(0, i -> i + 1).limit(10).map(i -> "new" + i).toList(), true),
        Arguments.of("EARLIEST may take every record from one partition", "skewed", "position=EARLIEST&limit=20",
            Stream.iterate(0, i -> i + 1).limit(20).map(i -> "old" + i).toList(), true),
        Arguments.of("LATEST across partitions of unequal age", "skewed", "position=LATEST&limit=12",
            Stream.concat(Stream.of("old18", "old19"), Stream.iterate(0, i -> i + 1).limit(10).map(i -> "new" + i)).toList(), true));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("positions")
  void browsesFromEveryPosition(String label, String which, String query, List<String> expected, boolean truncated) throws Exception {
    Api.Reply reply = browse(which.equals("spread") ? spread : skewed, query);
    assertEquals(200, reply.status(), reply.body());
    assertEquals(expected, values(reply.json()));
    assertEquals(truncated, reply.json().get("truncated").asBoolean());
  }

  @Test
  void anEmptyTopicAnswersNoRecords() throws Exception {
    String empty = topic("empty", 2, Map.of());
    for (String query : List.of("position=LATEST&limit=100", "position=EARLIEST&limit=1", "position=OFFSET&offset=0&limit=5",
        "position=TIMESTAMP&timestamp=0&limit=5")) {
      Api.Reply reply = browse(empty, query);
      assertEquals(200, reply.status(), reply.body());
      assertEquals(0, reply.json().get("records").size(), query);
      assertFalse(reply.json().get("truncated").asBoolean(), query);
    }
  }

  /** Transaction markers take offsets without being records: the limit counts records, not offsets. */
  @Test
  void truncatedCountsRecordsNotOffsets() throws Exception {
    String topic = topic("txn", 1, Map.of());
    try (KafkaProducer<byte[], byte[]> transactional = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "transactional.id", "nerio-test-" + UUID.randomUUID()), new ByteArraySerializer(), new ByteArraySerializer())) {
      transactional.initTransactions();
      transactional.beginTransaction();
      for (int i = 0; i < 3; i++) {
        transactional.send(new ProducerRecord<>(topic, 0, null, ("t" + i).getBytes(StandardCharsets.UTF_8)));
      }
      transactional.commitTransaction();
    }
    for (String position : List.of("EARLIEST", "LATEST")) {
      JsonNode result = browse(topic, "position=" + position + "&limit=3").json();
      assertEquals(List.of("t0", "t1", "t2"), values(result), position);
      assertFalse(result.get("truncated").asBoolean(), position);
      JsonNode cut = browse(topic, "position=" + position + "&limit=2").json();
      assertEquals(position.equals("EARLIEST") ? List.of("t0", "t1") : List.of("t1", "t2"), values(cut), position);
      assertTrue(cut.get("truncated").asBoolean(), position);
    }
  }

  @Test
  void producesAndReadsBackBinaryTextHeadersAndTombstones() throws Exception {
    String topic = topic("codec", 2, Map.of());
    byte[] binaryKey = {(byte) 0xff, 0x00, 0x41};
    byte[] encodedSurrogate = {(byte) 0xED, (byte) 0xA0, (byte) 0x80};
    byte[] binaryHeader = {(byte) 0xC3, 0x28};

    ObjectNode binary = produceRequest(Base64.getEncoder().encodeToString(binaryKey), "BASE64", "grüße ✓", "STRING", 1);
    binary.putArray("headers").add(header("trace", "abc-1", "STRING")).add(header("bin",
        Base64.getEncoder().encodeToString(binaryHeader), "BASE64")).add(header("trace", "", "STRING"));
    Api.Reply first = api.post(messages(topic), binary);
    assertEquals(200, first.status(), first.body());
    assertEquals(1, first.json().get("partition").asInt());
    assertEquals(0, first.json().get("offset").asLong());

    Api.Reply second = api.post(messages(topic), produceRequest("k", "STRING",
        Base64.getEncoder().encodeToString(encodedSurrogate), "BASE64", 1));
    assertEquals(1, second.json().get("offset").asLong(), second.body());
    Api.Reply tombstone = api.post(messages(topic), produceRequest("k", "STRING", null, "NULL", 1));
    assertEquals(2, tombstone.json().get("offset").asLong(), tombstone.body());
    Api.Reply empty = api.post(messages(topic), produceRequest(null, "NULL", "", "STRING", 1));
    assertEquals(3, empty.json().get("offset").asLong(), empty.body());
    // Without a partition the producer picks one.
    Api.Reply anywhere = api.post(messages(topic), produceRequest(null, "NULL", "x", "STRING", null));
    assertEquals(200, anywhere.status(), anywhere.body());

    // Kafka holds exactly the bytes that were sent.
    List<ConsumerRecord<byte[], byte[]>> stored = readRaw(topic, 1, 4);
    assertArrayEquals(binaryKey, stored.get(0).key());
    assertArrayEquals("grüße ✓".getBytes(StandardCharsets.UTF_8), stored.get(0).value());
    assertArrayEquals(binaryHeader, stored.get(0).headers().lastHeader("bin").value());
    assertArrayEquals(encodedSurrogate, stored.get(1).value());
    assertNull(stored.get(2).value());
    assertNull(stored.get(3).key());
    assertArrayEquals(new byte[0], stored.get(3).value());

    // And the agent reads them back in their text forms.
    JsonNode records = browse(topic, "position=EARLIEST&limit=10&partition=1").json().get("records");
    JsonNode r0 = records.get(0);
    assertEquals("BASE64", r0.get("keyEncoding").asText());
    assertEquals(Base64.getEncoder().encodeToString(binaryKey), r0.get("key").asText());
    assertEquals("STRING", r0.get("valueEncoding").asText());
    assertEquals("grüße ✓", r0.get("value").asText());
    assertEquals("grüße ✓".getBytes(StandardCharsets.UTF_8).length, r0.get("serializedValueSize").asInt());
    assertEquals("[{\"key\":\"trace\",\"value\":\"abc-1\",\"encoding\":\"STRING\"},"
        + "{\"key\":\"bin\",\"value\":\"" + Base64.getEncoder().encodeToString(binaryHeader) + "\",\"encoding\":\"BASE64\"},"
        + "{\"key\":\"trace\",\"value\":\"\",\"encoding\":\"STRING\"}]", r0.get("headers").toString());

    JsonNode r1 = records.get(1);
    assertEquals("STRING", r1.get("keyEncoding").asText());
    assertEquals("k", r1.get("key").asText());
    assertEquals("BASE64", r1.get("valueEncoding").asText(), "an encoded surrogate is not valid UTF-8");
    assertEquals("[]", r1.get("headers").toString());

    JsonNode r2 = records.get(2);
    assertTrue(r2.get("value").isNull());
    assertEquals("NULL", r2.get("valueEncoding").asText());
    assertEquals(0, r2.get("serializedValueSize").asInt());

    JsonNode r3 = records.get(3);
    assertTrue(r3.get("key").isNull());
    assertEquals("NULL", r3.get("keyEncoding").asText());
    assertEquals("", r3.get("value").asText());
    assertEquals("STRING", r3.get("valueEncoding").asText());
  }

  @Test
  void aHeaderWithoutValueReadsAsNull() throws Exception {
    String topic = topic("nullheader", 1, Map.of());
    producer.send(new ProducerRecord<>(topic, 0, null, null, "v".getBytes(StandardCharsets.UTF_8),
        List.of(new RecordHeader("empty", null)))).get(10, TimeUnit.SECONDS);
    JsonNode header = browse(topic, "position=LATEST&limit=1").json().get("records").get(0).get("headers").get(0);
    assertEquals("empty", header.get("key").asText());
    assertTrue(header.get("value").isNull());
    assertEquals("NULL", header.get("encoding").asText());
  }

  static Stream<Arguments> badBrowses() {
    return Stream.of(
        Arguments.of("position=LATEST&limit=null", "limit must be a whole number from 1 to 500"),
        Arguments.of("position=LATEST&limit=0", "limit must be a whole number from 1 to 500"),
        Arguments.of("position=LATEST&limit=501", "limit must be a whole number from 1 to 500"),
        Arguments.of("position=LATEST&limit=1.5", "limit must be a whole number from 1 to 500"),
        Arguments.of("position=LATEST", "limit must be a whole number from 1 to 500"),
        Arguments.of("position=OFFSET&limit=10", "needs the offset"),
        Arguments.of("position=OFFSET&offset=&limit=10", "needs the offset"),
        Arguments.of("position=OFFSET&offset=-1&limit=10", "offset must be 0 or more"),
        Arguments.of("position=TIMESTAMP&limit=10", "needs the time"),
        Arguments.of("position=SOMEWHERE&limit=10", "position “SOMEWHERE” is not known"),
        Arguments.of("position=LATEST&limit=10&partition=3", "has no partition 3; its partitions are 0 to 2"),
        Arguments.of("position=LATEST&limit=10&partition=x", "partition must be a whole number"));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("badBrowses")
  void refusesBadBrowses(String query, String sentence) throws Exception {
    Api.Reply reply = browse(spread, query);
    assertEquals(400, reply.status(), reply.body());
    assertTrue(reply.json().get("message").asText().contains(sentence), reply.body());
  }

  static Stream<Arguments> badProduces() {
    return Stream.of(
        Arguments.of(produceRequest("not base64!", "BASE64", "v", "STRING", null), "key is not valid base64"),
        Arguments.of(produceRequest(null, "NULL", "YWJj\n", "BASE64", null), "value is not valid base64"),
        Arguments.of(produceRequest(null, "NULL", "YWI", "BASE64", null), "value is not valid base64"),
        Arguments.of(produceRequest(null, "NULL", "YW-_", "BASE64", null), "value is not valid base64"),
        Arguments.of(produceRequest(null, "NULL", "v", "HEX", null), "value encoding “HEX” is not known"),
        Arguments.of(produceRequest(null, "NULL", "v", "STRING", 3), "has no partition 3; its partitions are 0 to 2"),
        Arguments.of(produceRequest(null, "NULL", "v", "STRING", -1), "partition must be 0 or more"),
        Arguments.of(produceRequest(null, "NULL", "v", "STRING", null).put("partition", 1.5),
            "The field “partition” must be a whole number."),
        Arguments.of(withHeaders(produceRequest(null, "NULL", "v", "STRING", null), header(" ", "x", "STRING")),
            "Every header needs a name"),
        Arguments.of(withHeaders(produceRequest(null, "NULL", "v", "STRING", null), header("h", "%%", "BASE64")),
            "value of header “h” is not valid base64"));
  }

  @ParameterizedTest
  @MethodSource("badProduces")
  void refusesBadProduces(ObjectNode request, String sentence) throws Exception {
    long before = endOffsets(spread);
    Api.Reply reply = api.post(messages(spread), request);
    assertEquals(400, reply.status(), reply.body());
    assertTrue(reply.json().get("message").asText().contains(sentence), reply.body());
    assertEquals(before, endOffsets(spread), "nothing was written");
  }

  @Test
  void aMissingTopicIsNotFound() throws Exception {
    String missing = topics.unique("missing");
    for (Api.Reply reply : List.of(browse(missing, "position=LATEST&limit=10"),
        api.post(messages(missing), produceRequest(null, "NULL", "v", "STRING", null)))) {
      assertEquals(404, reply.status(), reply.body());
      assertEquals("Topic “" + missing + "” does not exist; it may have been deleted.", reply.json().get("message").asText());
    }
  }

  @Test
  void aRecordOverTheTopicsLimitIsRefusedWithTheLimit() throws Exception {
    String small = topic("small", 1, Map.of("max.message.bytes", "300"));
    Api.Reply tooLarge = api.post(messages(small), produceRequest(null, "NULL", "x".repeat(2000), "STRING", null));
    assertEquals(413, tooLarge.status(), tooLarge.body());
    assertTrue(tooLarge.json().get("message").asText().contains("the limit is 300 bytes"), tooLarge.body());
    assertEquals(0, endOffsets(small));
  }

  static ObjectNode produceRequest(String key, String keyEncoding, String value, String valueEncoding, Integer partition) {
    ObjectNode request = Api.JSON.createObjectNode();
    request.put("key", key);
    request.put("keyEncoding", keyEncoding);
    request.put("value", value);
    request.put("valueEncoding", valueEncoding);
    if (partition == null) {
      request.putNull("partition");
    } else {
      request.put("partition", partition);
    }
    request.putArray("headers");
    return request;
  }

  static ObjectNode header(String key, String value, String encoding) {
    ObjectNode header = Api.JSON.createObjectNode();
    header.put("key", key);
    header.put("value", value);
    header.put("encoding", encoding);
    return header;
  }

  static ObjectNode withHeaders(ObjectNode request, ObjectNode... headers) {
    Stream.of(headers).forEach(request.withArray("headers")::add);
    return request;
  }

  static long endOffsets(String topic) throws Exception {
    try (KafkaConsumer<byte[], byte[]> consumer = rawConsumer()) {
      return consumer.endOffsets(consumer.partitionsFor(topic).stream()
          .map(p -> new TopicPartition(topic, p.partition())).toList()).values().stream().mapToLong(Long::longValue).sum();
    }
  }

  static List<ConsumerRecord<byte[], byte[]>> readRaw(String topic, int partition, int count) {
    try (KafkaConsumer<byte[], byte[]> consumer = rawConsumer()) {
      TopicPartition tp = new TopicPartition(topic, partition);
      consumer.assign(List.of(tp));
      consumer.seekToBeginning(List.of(tp));
      List<ConsumerRecord<byte[], byte[]>> records = new ArrayList<>();
      long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(20);
      while (records.size() < count && System.nanoTime() < deadline) {
        consumer.poll(Duration.ofMillis(200)).forEach(records::add);
      }
      return records;
    }
  }

  static KafkaConsumer<byte[], byte[]> rawConsumer() {
    return new KafkaConsumer<>(Map.of("bootstrap.servers", LocalKafka.plaintext()), new ByteArrayDeserializer(),
        new ByteArrayDeserializer());
  }

  @Test
  void aBrowseStopsAtItsByteBudgetWithTheFirstRecordsInOrder() throws Exception {
    // 60 records of 512 KiB over 3 partitions: 30 MiB, of which the 16 MiB budget holds exactly 32.
    String big = topic("budget", 3, Map.of());
    String padding = "x".repeat(512 * 1024);
    for (int j = 0; j < 60; j++) {
      String head = "v" + j + "-";
      producer.send(new ProducerRecord<>(big, j % 3, T0 + j * 1000L, null,
          (head + padding.substring(head.length())).getBytes(StandardCharsets.UTF_8)));
    }
    producer.flush();
    for (String position : List.of("EARLIEST", "LATEST")) {
      Api.Reply reply = browse(big, "position=" + position + "&limit=100");
      assertEquals(200, reply.status(), position);
      JsonNode result = reply.json();
      assertTrue(result.get("truncated").asBoolean(), position);
      List<String> heads = new ArrayList<>();
      values(result).forEach(v -> heads.add(v.substring(0, v.indexOf('-'))));
      // Records read but not yet merged count too, so a few fewer than 32 may fit; never more, never a gap.
      int n = heads.size();
      assertTrue(n >= 24 && n <= 32, position + ": " + n + " records");
      int first = position.equals("EARLIEST") ? 0 : 60 - n;
      List<String> expected = new ArrayList<>();
      for (int j = first; j < first + n; j++) {
        expected.add("v" + j);
      }
      assertEquals(expected, heads, position);
    }
  }

  @Test
  void browsesBeyondTheFourRunningWaitThenAreRefused() throws Exception {
    // A cluster that accepts connections and never answers keeps each browse for its whole time limit.
    try (java.net.ServerSocket silent = new java.net.ServerSocket(0, 50, java.net.InetAddress.getLoopbackAddress())) {
      Api.Reply created = api.post("/api/v1/clusters",
          Api.clusterRequest("Silent", "127.0.0.1:" + silent.getLocalPort(), "PLAINTEXT"));
      String path = "/api/v1/clusters/" + created.json().get("id").asText() + "/topics/quiet/messages?limit=10";
      java.util.concurrent.ExecutorService pool = java.util.concurrent.Executors.newFixedThreadPool(4);
      try {
        List<java.util.concurrent.Future<Api.Reply>> running = new ArrayList<>();
        for (int i = 0; i < 4; i++) {
          running.add(pool.submit(() -> api.get(path)));
        }
        Thread.sleep(1000);
        Api.Reply fifth = browse(spread, "position=EARLIEST&limit=5");
        assertEquals(503, fifth.status(), fifth.body());
        assertTrue(fifth.json().get("message").asText().contains("waited 5 seconds for its turn"), fifth.body());
        for (java.util.concurrent.Future<Api.Reply> r : running) {
          assertTrue(r.get(60, TimeUnit.SECONDS).status() >= 500);
        }
        // Once they have ended, browses run again.
        assertEquals(200, browse(spread, "position=EARLIEST&limit=5").status());
      } finally {
        pool.shutdownNow();
        api.delete("/api/v1/clusters/" + created.json().get("id").asText());
      }
    }
  }
}
