package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.function.Predicate;
import java.util.stream.Collectors;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.clients.producer.RecordMetadata;
import org.apache.kafka.common.header.internals.RecordHeader;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Finding records and exporting them, against the real broker. */
class SearchTest {
  private static final Duration WAIT = Duration.ofSeconds(30);
  private static final long BASE = 1_700_000_000_000L;

  private static TopicAgent agent;
  private static TestTopics topics;
  private static KafkaProducer<byte[], byte[]> producer;
  /** The fixture topic: 3 partitions, records 0 to 59 with JSON values, then a text value and a null one. */
  private static String orders;
  private static final List<Written> written = new ArrayList<>();

  /** One record of the fixture as written: its number, where it went, and what it holds. */
  record Written(int i, int partition, long offset, String key, String value, long timestamp, String source) {
    String id() {
      return partition + "/" + offset;
    }
  }

  @BeforeAll
  static void start() throws Exception {
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    topics = new TestTopics("search");
    producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(), "acks", "all",
        "linger.ms", "5", "batch.size", "262144"), new ByteArraySerializer(), new ByteArraySerializer());
    orders = topics.unique("orders");
    topics.createKeepingOldRecords(orders, 3, Map.of());
    for (int i = 0; i < 62; i++) {
      String key = "order-" + (i % 10);
      String value = i < 60
          ? "{\"id\":" + i + ",\"customer\":{\"name\":\"" + (i % 3 == 0 ? "Alice" : "Bob") + "\"},\"note\":\"item " + i + "\"}"
          : i == 60 ? "plain text Hello" : null;
      String source = i % 2 == 0 ? "web" : "app";
      ProducerRecord<byte[], byte[]> record = new ProducerRecord<>(orders, null, BASE + i * 1000L, bytes(key),
          bytes(value), List.of(new RecordHeader("source", bytes(source))));
      RecordMetadata at = producer.send(record).get(10, TimeUnit.SECONDS);
      written.add(new Written(i, at.partition(), at.offset(), key, value, BASE + i * 1000L, source));
    }
  }

  @AfterAll
  static void stop() throws Exception {
    for (AutoCloseable c : new AutoCloseable[] {producer, topics, agent}) {
      if (c != null) {
        c.close();
      }
    }
  }

  private static byte[] bytes(String text) {
    return text == null ? null : text.getBytes(StandardCharsets.UTF_8);
  }

  private static String q(String text) {
    return URLEncoder.encode(text, StandardCharsets.UTF_8);
  }

  /** A search's events up to its end. */
  record Outcome(List<JsonNode> matches, JsonNode progress, String done, JsonNode error) {
    List<String> ids() {
      return matches.stream().map(m -> m.get("partition").asInt() + "/" + m.get("offset").asLong()).toList();
    }
  }

  static Outcome search(String topic, String query) throws Exception {
    try (EventStreamClient client = EventStreamClient.open(
        agent.agent.base() + agent.topic(topic) + "/messages/search" + query, null)) {
      List<JsonNode> matches = new ArrayList<>();
      JsonNode progress = null;
      while (true) {
        EventStreamClient.Event event = client.next(WAIT);
        switch (event.type()) {
          case "match" -> matches.add(event.json());
          case "progress" -> progress = event.json();
          case "done" -> {
            return new Outcome(matches, progress, event.json().get("reason").asText(), null);
          }
          case "error" -> {
            return new Outcome(matches, progress, null, event.json());
          }
          default -> throw new AssertionError("unexpected event " + event);
        }
      }
    }
  }

  static List<String> expected(Predicate<Written> which) {
    return written.stream().filter(which).map(Written::id).sorted().toList();
  }

  static int keyPartition(String key) {
    return written.stream().filter(w -> w.key().equals(key)).findFirst().orElseThrow().partition();
  }

  @Test
  void eachQueryKeyAloneAndCombined() throws Exception {
    record Case(String query, Predicate<Written> expected) {}
    List<Case> cases = List.of(
        new Case("", w -> true),
        new Case("?text=ALICE", w -> w.i() < 60 && w.i() % 3 == 0),
        new Case("?text=hello", w -> w.i() == 60),
        new Case("?key=order-3", w -> w.key().equals("order-3")),
        new Case("?filter=" + q("value.customer.name == 'Bob' && headers.source == 'web'"),
            w -> w.i() < 60 && w.i() % 3 != 0 && w.i() % 2 == 0),
        new Case("?filter=" + q("timestamp >= " + (BASE + 50_000) + " && offset >= 0 && size > 0"),
            w -> w.i() >= 50 && w.value() != null),
        new Case("?filter=" + q("value == 'plain text Hello' || key.startsWith('order-7')"),
            w -> w.i() == 60 || w.key().equals("order-7")),
        new Case("?from=TIMESTAMP&timestamp=" + (BASE + 10_000) + "&to=" + (BASE + 19_000), w -> w.i() >= 10 && w.i() <= 19),
        new Case("?to=" + (BASE + 4_000), w -> w.i() <= 4),
        new Case("?partition=1", w -> w.partition() == 1),
        new Case("?partition=0&from=OFFSET&offset=5", w -> w.partition() == 0 && w.offset() >= 5),
        new Case("?key=order-4&to=" + (BASE + 50_000) + "&filter=" + q("value.id > 20"),
            w -> w.key().equals("order-4") && w.i() > 20 && w.i() <= 50),
        new Case("?text=item%201&from=TIMESTAMP&timestamp=" + (BASE + 12_000) + "&partition=" + keyPartition("order-5"),
            w -> w.i() < 60 && w.value().contains("item 1") && w.i() >= 12 && w.partition() == keyPartition("order-5")));
    for (Case c : cases) {
      Outcome outcome = search(orders, c.query());
      assertEquals("END_OF_RANGE", outcome.done(), c.query());
      assertEquals(expected(c.expected()), outcome.ids().stream().sorted().toList(), c.query());
      assertEquals(outcome.matches().size(), outcome.progress().get("matched").asInt(), c.query());
    }
  }

  @Test
  void keySearchReadsOnlyTheKeysPartition() throws Exception {
    int partition = keyPartition("order-3");
    long inPartition = written.stream().filter(w -> w.partition() == partition).count();
    Outcome one = search(orders, "?key=order-3");
    assertEquals(partition, one.progress().get("keyPartition").asInt());
    assertEquals(inPartition, one.progress().get("scanned").asLong(), "only the key's partition is read");
    assertEquals(1, one.progress().get("partitions").size());
    JsonNode range = one.progress().get("partitions").get(0);
    assertEquals(partition, range.get("partition").asInt());
    assertEquals(range.get("end").asLong(), range.get("position").asLong());

    Outcome all = search(orders, "?key=order-3&allPartitions=true");
    assertEquals(written.size(), all.progress().get("scanned").asLong());
    assertTrue(all.progress().get("keyPartition").isNull());
    assertEquals(one.ids(), all.ids());
  }

  @Test
  void backwardReadsNewestFirst() throws Exception {
    Outcome outcome = search(orders, "?direction=BACKWARD&partition=2");
    List<Long> offsets = outcome.matches().stream().map(m -> m.get("offset").asLong()).toList();
    List<Long> newestFirst = written.stream().filter(w -> w.partition() == 2).map(Written::offset)
        .sorted((a, b) -> Long.compare(b, a)).toList();
    assertEquals(newestFirst, offsets);

    // Across partitions, the newest records come first: the limit keeps the newest three.
    Outcome newest = search(orders, "?direction=BACKWARD&limit=3");
    assertEquals("LIMIT", newest.done());
    assertEquals(List.of(61L, 60L, 59L), newest.matches().stream()
        .map(m -> (m.get("timestamp").asLong() - BASE) / 1000).toList());
  }

  @Test
  void limitAndMaxScannedEndTheScan() throws Exception {
    Outcome limited = search(orders, "?limit=3&text=bob");
    assertEquals("LIMIT", limited.done());
    assertEquals(3, limited.matches().size());
    assertEquals(3, limited.progress().get("matched").asInt());

    Outcome scanned = search(orders, "?maxScanned=10");
    assertEquals("MAX_SCANNED", scanned.done());
    assertEquals(10, scanned.progress().get("scanned").asInt());
    assertEquals(10, scanned.matches().size());
  }

  @Test
  void aFilterThatCannotBeEvaluatedOnARecordIsNoMatchAndCountsAsSkipped() throws Exception {
    // Record 60's value is text and record 61's is null: neither has a customer.
    Outcome outcome = search(orders, "?filter=" + q("value.customer.name == 'Alice'"));
    assertEquals(expected(w -> w.i() < 60 && w.i() % 3 == 0), outcome.ids().stream().sorted().toList());
    assertEquals(2, outcome.progress().get("skipped").asInt());
  }

  @Test
  void badQueriesAre400sBeforeTheStreamOpens() throws Exception {
    record Case(String query, String message) {}
    List<Case> cases = List.of(
        new Case("?filter=" + q("key == '' && vlue.x == 1"),
            "The filter has an error at column 14: undeclared reference to 'vlue'."),
        new Case("?limit=10001", "The limit must be a whole number from 1 to 10,000, not 10001."),
        new Case("?direction=UP", "The direction “UP” is not known; use FORWARD or BACKWARD."),
        new Case("?key=%25%25&keyEncoding=BASE64", null));
    for (Case c : cases) {
      Api.Reply reply = agent.api.get(agent.topic(orders) + "/messages/search" + c.query());
      assertEquals(400, reply.status(), c.query());
      assertEquals("application/json", reply.header("Content-Type").split(";")[0]);
      if (c.message() != null) {
        assertEquals(c.message(), reply.json().get("message").asText());
      }
    }
    Api.Reply export = agent.api.get(agent.topic(orders) + "/messages/export?format=xml");
    assertEquals(400, export.status());
  }

  @Test
  void aRegularExpressionRunsInLinearTime() throws Exception {
    String topic = topics.unique("regex");
    topics.create(topic, 1, Map.of());
    String as = "a".repeat(100_000);
    producer.send(new ProducerRecord<>(topic, bytes(as + "!"))).get(10, TimeUnit.SECONDS);
    producer.send(new ProducerRecord<>(topic, bytes(as))).get(10, TimeUnit.SECONDS);
    // A backtracking engine takes exponential time on the first value.
    Outcome outcome = search(topic, "?filter=" + q("value.matches('(a+)+$')"));
    assertEquals("END_OF_RANGE", outcome.done());
    assertEquals(List.of(1L), outcome.matches().stream().map(m -> m.get("offset").asLong()).toList());
  }

  /**
   * Values whose reading is easy to get wrong, keyed by name: a filter reads only the fields it reaches, and
   * must find what it would find reading every value whole.
   */
  private static final Map<String, byte[]> TRICKY = tricky();

  private static Map<String, byte[]> tricky() {
    Map<String, byte[]> values = new java.util.LinkedHashMap<>();
    values.put("nested", bytes("{\"a\":{\"b\":{\"c\":1}},\"n\":2}"));
    values.put("array", bytes("{\"a\":{\"list\":[1,2,{\"x\":\"y\"}]},\"n\":3}"));
    values.put("missing", bytes("{\"n\":4}"));
    values.put("double", bytes("{\"a\":{\"b\":{\"c\":1.0}},\"n\":1.5}"));
    values.put("escapes", bytes("{\"s\":\"line\\nbreak \\\"q\\\" \\u00e9 \\\\\",\"a\":{\"b\":{\"c\":1}}}"));
    values.put("duplicate", bytes("{\"a\":{\"b\":{\"c\":1}},\"n\":0,\"a\":{\"b\":{\"c\":2}},\"n\":5}"));
    values.put("duplicate-without", bytes("{\"a\":{\"b\":{\"c\":1}},\"a\":{\"z\":1}}"));
    values.put("big", bytes("{\"a\":{\"b\":{\"c\":12345678901234567890}}}"));
    values.put("non-ascii", bytes("{\"name\":\"ÉCOLE\",\"a\":{\"b\":{\"c\":3}}}"));
    values.put("spaced", bytes(" \t\r\n{\"n\":6}"));
    values.put("top-array", bytes("[1,{\"a\":2}]"));
    // Not JSON, so text: a bad escape, a bad number, text after the value, all in fields a filter never names.
    values.put("text", bytes("not json {\"a\":{\"b\":{\"c\":1}}}"));
    values.put("bad-escape", bytes("{\"a\":{\"b\":{\"c\":1}},\"junk\":\"\\q\"}"));
    values.put("bad-number", bytes("{\"a\":{\"b\":{\"c\":1}},\"z\":01}"));
    values.put("trailing", bytes("{\"a\":{\"b\":{\"c\":1}}} and more"));
    values.put("unclosed", bytes("{\"a\":{\"b\":{\"c\":1}},\"z\":[1,2}"));
    values.put("em-space", bytes("\u2003{\"n\":7}"));
    values.put("bom", bytes("\uFEFF{\"n\":8}"));
    values.put("nul", bytes("1\u0000\u0000\u0000"));
    values.put("sign", bytes("\u212Aelvin"));
    values.put("binary", new byte[] {(byte) 0xff, (byte) 0xfe, 0x61});
    // Not UTF-8 as Unicode defines it, so shown in base64: a surrogate, an overlong slash, a code point past U+10FFFF.
    values.put("surrogate", new byte[] {'"', (byte) 0xed, (byte) 0xa0, (byte) 0x80, '"'});
    values.put("overlong", new byte[] {'"', (byte) 0xc0, (byte) 0xaf, '"'});
    values.put("beyond", new byte[] {'"', (byte) 0xf4, (byte) 0x90, (byte) 0x80, (byte) 0x80, '"'});
    values.put("emoji", bytes("{\"e\":\"\uD83D\uDE00\"}"));
    values.put("null", null);
    return values;
  }

  @Test
  void filtersReadingPartOfAValueFindWhatReadingItWholeFinds() throws Exception {
    String topic = topics.unique("tricky");
    topics.create(topic, 1, Map.of());
    List<String> names = new ArrayList<>(TRICKY.keySet());
    for (String name : names) {
      producer.send(new ProducerRecord<>(topic, 0, bytes(name), TRICKY.get(name))).get(10, TimeUnit.SECONDS);
    }
    List<String> notJson = List.of("text", "bad-escape", "bad-number", "trailing", "unclosed", "em-space", "bom", "nul",
        "sign", "binary", "surrogate", "overlong", "beyond");
    record Case(String query, List<String> expected) {}
    List<Case> cases = List.of(
        new Case("value.a.b.c == 2", List.of("duplicate")),
        new Case("has(value.a.b)", List.of("nested", "double", "escapes", "duplicate", "big", "non-ascii")),
        new Case("value.a.list[2].x == 'y'", List.of("array")),
        new Case("value.n >= 2", List.of("nested", "array", "missing", "duplicate", "spaced")),
        new Case("value.n == 1.5 && value.a.b.c == 1.0", List.of("double")),
        new Case("value.s == 'line\\nbreak \"q\" é \\\\'", List.of("escapes")),
        new Case("value.a.b.c > 1.0e19", List.of("big")),
        new Case("value['a']['b'].c == 3 && value.name == 'ÉCOLE'", List.of("non-ascii")),
        new Case("type(value) == string", notJson),
        new Case("value[0] == 1", List.of("top-array")),
        new Case("value.a.exists(k, k == 'list')", List.of("array")),
        new Case("[1].exists(value, value == 1) && key == 'nested'", List.of("nested")),
        new Case("value == null || value.nope == 1", List.of("null")),
        new Case("key == 'binary' && value == '//5h'", List.of("binary")),
        new Case("value.e == '\uD83D\uDE00' && size == 12", List.of("emoji")));
    for (Case c : cases) {
      Outcome fast = search(topic, "?filter=" + q(c.query()));
      assertEquals(c.expected(), fast.matches().stream().map(m -> m.get("key").asText()).toList(), c.query());
      // The same filter made to read every key and value whole.
      Outcome whole = search(topic, "?filter=" + q("[key, value].size() == 2 && (" + c.query() + ")"));
      assertEquals(fast.ids(), whole.ids(), c.query());
      assertEquals(whole.progress().get("skipped").asLong(), fast.progress().get("skipped").asLong(), c.query());
    }
    assertEquals(List.of("binary", "surrogate", "overlong", "beyond"), search(topic, "?filter=" + q("type(value) == string"))
        .matches().stream().filter(m -> m.get("valueEncoding").asText().equals("BASE64")).map(m -> m.get("key").asText())
        .toList());
    // A filter that cannot be evaluated on a value is no match, counted as skipped: here every value but the
    // three matches and the three whose field holds another number.
    Outcome missing = search(topic, "?filter=" + q("value.a.b.c == 1"));
    assertEquals(List.of("nested", "double", "escapes"), missing.matches().stream().map(m -> m.get("key").asText()).toList());
    assertEquals(names.size() - 6, missing.progress().get("skipped").asLong());
  }

  @Test
  void textIsFoundInAnyCaseInKeysAndValuesAsTheyAreShown() throws Exception {
    String topic = topics.unique("text");
    topics.create(topic, 1, Map.of());
    for (String name : TRICKY.keySet()) {
      producer.send(new ProducerRecord<>(topic, 0, bytes(name), TRICKY.get(name))).get(10, TimeUnit.SECONDS);
    }
    record Case(String text, List<String> expected) {}
    List<Case> cases = List.of(
        new Case("école", List.of("non-ascii")),
        // The Kelvin sign is a K in lower case.
        new Case("KELVIN", List.of("sign")),
        new Case("ÉCOLE", List.of("non-ascii")),
        // Binary values are searched in their base64 form.
        new Case("//5H", List.of("binary")),
        new Case("DUPLICATE-W", List.of("duplicate-without")),
        new Case("LINE\\NBREAK", List.of("escapes")),
        new Case("e\u0301cole", List.of()));
    for (Case c : cases) {
      Outcome outcome = search(topic, "?text=" + q(c.text()));
      assertEquals(c.expected(), outcome.matches().stream().map(m -> m.get("key").asText()).toList(), c.text());
    }
  }

  /** A topic of many small JSON records in one partition, for scans that take a while. */
  static String bigTopic(String what, int count) throws Exception {
    String topic = topics.unique(what);
    topics.create(topic, 1, Map.of());
    byte[] padding = "x".repeat(60).getBytes(StandardCharsets.UTF_8);
    for (int i = 0; i < count; i++) {
      producer.send(new ProducerRecord<>(topic, 0, null, ("{\"id\":" + i + ",\"pad\":\"" + new String(padding,
          StandardCharsets.UTF_8) + "\"}").getBytes(StandardCharsets.UTF_8)));
    }
    producer.flush();
    return topic;
  }

  @Test
  void closingTheStreamStopsTheScan() throws Exception {
    String topic = bigTopic("cancel", 300_000);
    EventStreamClient client = EventStreamClient.open(agent.agent.base() + agent.topic(topic)
        + "/messages/search?filter=" + q("value.id == -1"), null);
    assertEquals("progress", client.next(WAIT).type());
    client.close();
    String line = agent.awaitLogLine("search of topic " + topic + " stopped", 20,
        "the scan did not stop once the client left");
    long scanned = Long.parseLong(line.replaceAll(".* stopped after (\\d+) records.*", "$1"));
    assertTrue(scanned < 300_000, line);
    // The consumer went back: the same agent searches again at once.
    assertEquals("MAX_SCANNED", search(topic, "?maxScanned=5").done());
  }

  @Test
  void aTopicDeletedMidScanEndsWithAnError() throws Exception {
    String topic = bigTopic("deleted", 200_000);
    try (EventStreamClient client = EventStreamClient.open(agent.agent.base() + agent.topic(topic)
        + "/messages/search?direction=BACKWARD&filter=" + q("value.id == -1"), null)) {
      assertEquals("progress", client.next(WAIT).type());
      topics.admin.deleteTopics(List.of(topic)).all().get(30, TimeUnit.SECONDS);
      EventStreamClient.Event event;
      do {
        event = client.next(WAIT);
      } while (event.type().equals("progress"));
      assertEquals("error", event.type(), event.data());
      assertEquals("Topic “" + topic + "” does not exist; it may have been deleted.", event.json().get("message").asText());
    }
  }

  /** The body of an export and its headers. */
  static Api.Reply export(String topic, String query) throws Exception {
    Api.Reply reply = agent.api.get(agent.topic(topic) + "/messages/export" + query);
    assertEquals(200, reply.status(), reply.body());
    return reply;
  }

  @Test
  void ndjsonExportRoundTripsBinaryKeysValuesAndHeaders() throws Exception {
    String topic = topics.unique("binary");
    topics.create(topic, 2, Map.of());
    record Sent(byte[] key, byte[] value, byte[] header) {}
    List<Sent> sent = List.of(
        new Sent(new byte[] {(byte) 0xff, 0, (byte) 0x80}, new byte[] {(byte) 0xc3, 0x28, 0, 1}, new byte[] {(byte) 0xfe}),
        new Sent(bytes("text key"), bytes("{\"a\":1}"), bytes("text header")),
        new Sent(null, null, new byte[0]));
    for (Sent one : sent) {
      producer.send(new ProducerRecord<>(topic, 0, null, one.key(), one.value(),
          List.of(new RecordHeader("h", one.header()), new RecordHeader("h", bytes("second"))))).get(10, TimeUnit.SECONDS);
    }
    Api.Reply reply = export(topic, "?format=ndjson");
    assertEquals("application/x-ndjson", reply.header("Content-Type").split(";")[0]);
    assertEquals("attachment; filename=\"" + topic + ".ndjson\"", reply.header("Content-Disposition"));
    List<String> lines = reply.body().lines().toList();
    assertEquals(sent.size(), lines.size());
    for (int i = 0; i < sent.size(); i++) {
      JsonNode line = Api.JSON.readTree(lines.get(i));
      assertArrayEquals(sent.get(i).key(), decode(line.get("key"), line.get("keyEncoding")), "key " + i);
      assertArrayEquals(sent.get(i).value(), decode(line.get("value"), line.get("valueEncoding")), "value " + i);
      JsonNode headers = line.get("headers");
      assertEquals(2, headers.size());
      assertArrayEquals(sent.get(i).header(), decode(headers.get(0).get("value"), headers.get(0).get("encoding")));
    }

    // A binary key is searched by its base64 form.
    String key = Base64.getEncoder().encodeToString(sent.get(0).key());
    List<String> found = export(topic, "?format=ndjson&keyEncoding=BASE64&allPartitions=true&key=" + q(key)).body().lines().toList();
    assertEquals(List.of(lines.get(0)), found);
  }

  private static byte[] decode(JsonNode text, JsonNode encoding) {
    return switch (encoding.asText()) {
      case "NULL" -> null;
      case "BASE64" -> Base64.getDecoder().decode(text.asText());
      default -> bytes(text.asText());
    };
  }

  @Test
  void csvExportQuotesCommasQuotesAndNewLines() throws Exception {
    String topic = topics.unique("csv");
    topics.createKeepingOldRecords(topic, 1, Map.of());
    producer.send(new ProducerRecord<>(topic, 0, BASE, bytes("k,1"), bytes("a,b \"quoted\"\nnext line"),
        List.of(new RecordHeader("h", bytes("v"))))).get(10, TimeUnit.SECONDS);
    producer.send(new ProducerRecord<>(topic, 0, BASE + 1, bytes("plain"), bytes("simple"))).get(10, TimeUnit.SECONDS);
    Api.Reply reply = export(topic, "?format=csv");
    assertEquals("text/csv", reply.header("Content-Type").split(";")[0]);
    assertEquals("attachment; filename=\"" + topic + ".csv\"", reply.header("Content-Disposition"));
    assertEquals("partition,offset,timestamp,key,value,headers\n"
        + "0,0,2023-11-14T22:13:20Z,\"k,1\",\"a,b \"\"quoted\"\"\nnext line\",\"[{\"\"key\"\":\"\"h\"\",\"\"value\"\":\"\"v\"\",\"\"encoding\"\":\"\"STRING\"\"}]\"\n"
        + "0,1,2023-11-14T22:13:20.001Z,plain,simple,[]\n", reply.body());
  }
}
