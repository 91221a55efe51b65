package io.nerio.agent;

import static io.nerio.agent.TestTopics.readAll;
import static io.nerio.agent.TestTopics.write;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import java.nio.charset.StandardCharsets;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Base64;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import java.util.function.Function;
import java.util.stream.IntStream;
import org.apache.kafka.clients.admin.RecordsToDelete;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.clients.producer.RecordMetadata;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.header.Header;
import org.apache.kafka.common.header.internals.RecordHeader;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * Sending records again against the real local broker: by list and by query, byte for byte; into the same topic;
 * cancelled; a redrive by header, dry and real; and the requests refused. What was written is read back with
 * Kafka's own consumer, never through the agent.
 */
class RepublishApiTest {
  private static final HexFormat HEX = HexFormat.of();
  private static final long PAST = Instant.parse("2024-03-01T00:00:00Z").toEpochMilli();
  private static TopicAgent agent;
  /** Paced to a few hundred records a second, so that a test can act while a job runs. */
  private static TopicAgent slow;
  private static TestTopics topics;

  @BeforeAll
  static void start() throws Exception {
    topics = new TestTopics("republish");
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    slow = TopicAgent.start(LocalKafka.plaintext(), Map.of("NERIO_AGENT_COPY_RATE", "300"));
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

  static Header header(String key, byte[] value) {
    return new RecordHeader(key, value);
  }

  static byte[] utf8(String text) {
    return text.getBytes(StandardCharsets.UTF_8);
  }

  /**
   * Record {@code i} of the source: binary keys and values (not UTF-8), some null; headers with a repeated name,
   * a null value and binary bytes; a timestamp in the past; partition i mod 3.
   */
  static ProducerRecord<byte[], byte[]> sourceRecord(String topic, int i) {
    byte[] key = i % 4 == 0 ? null : new byte[] {0, (byte) 0xff, (byte) i, (byte) 0x80};
    byte[] value = i % 5 == 0 ? null : new byte[] {(byte) 0xc3, 0x28, (byte) i, 0};
    List<Header> headers = List.of(header("kind", utf8(i % 2 == 0 ? "pick" : "skip")), header("trace", utf8("a")),
        header("trace", utf8("b" + i)), header("nul", null), header("bin", new byte[] {0, 1, (byte) 0xfe, (byte) i}));
    return new ProducerRecord<>(topic, i % 3, PAST + i * 1000L, key, value, headers);
  }

  /** Key, value and headers, byte for byte, in hex; null stays null. */
  static String bytes(ConsumerRecord<byte[], byte[]> r) {
    StringBuilder text = new StringBuilder().append(hex(r.key())).append(' ').append(hex(r.value()));
    r.headers().forEach(h -> text.append(' ').append(h.key()).append('=').append(hex(h.value())));
    return text.toString();
  }

  static String hex(byte[] bytes) {
    return bytes == null ? "null" : HEX.formatHex(bytes);
  }

  static List<String> sorted(List<String> texts) {
    return texts.stream().sorted().toList();
  }

  static Map<String, Object> at(RecordMetadata written) {
    return Map.of("partition", written.partition(), "offset", written.offset());
  }

  static JsonNode startJob(TopicAgent on, String source, Object body) throws Exception {
    Api.Reply started = on.api.post(on.topic(source) + "/messages/republish", body);
    assertEquals(202, started.status(), started.body());
    return started.json();
  }

  static String jobs(TopicAgent on) {
    return "/api/v1/clusters/" + on.clusterId + "/record-jobs";
  }

  static JsonNode awaitEnd(TopicAgent on, JsonNode job) throws Exception {
    return on.await(jobs(on) + "/" + job.get("id").asText(), 60, j -> !j.get("state").asText().equals("RUNNING"));
  }

  /** One way of sending some of the source's records again, and what the target must then hold. */
  record Case(String name, int targetPartitions, Function<List<RecordMetadata>, Map<String, Object>> body,
      int[] chosen, boolean keepPartition, boolean keepTimestamp, Function<String, String> headersAfter,
      int failed) {}

  @Test
  void recordsGoByListOrByQueryByteForByteWithTheOptionsAsked() throws Exception {
    String source = topics.unique("exact-src");
    topics.createKeepingOldRecords(source, 3, Map.of());
    List<ProducerRecord<byte[], byte[]>> records = IntStream.range(0, 12).mapToObj(i -> sourceRecord(source, i)).toList();
    List<RecordMetadata> written = write(records);
    Map<String, Object> edits = Map.of("remove", List.of("trace"), "add", List.of(
        Map.of("key", "redriven", "value", "AAEC", "encoding", "BASE64"),
        Map.of("key", "note", "encoding", "NULL")));
    int[] evens = {0, 2, 4, 6, 8, 10};
    List<Case> cases = List.of(
        new Case("a list, keeping partition and time, with header edits", 3,
            w -> Map.of("records", List.of(at(w.get(1)), at(w.get(2)), at(w.get(3)), at(w.get(5)), at(w.get(8)),
                at(w.get(3))), "keepPartition", true, "keepTimestamp", true, "headers", edits),
            new int[] {1, 2, 3, 5, 8}, true, true,
            h -> h.replaceAll(" trace=[0-9a-f]+", "") + " redriven=000102 note=null", 0),
        new Case("a query on a header, into one partition with new times", 1,
            w -> Map.of("query", Map.of("filter", "headers[\"kind\"] == \"pick\"")), evens, false, false, h -> h, 0),
        new Case("a query on the key's bytes", 3,
            w -> Map.of("query", Map.of("key", Base64.getEncoder().encodeToString(records.get(7).key()),
                "keyEncoding", "BASE64", "allPartitions", true), "keepPartition", true, "keepTimestamp", true),
            new int[] {7}, true, true, h -> h, 0),
        // Records of partition 2 cannot keep it in a topic of two partitions: they fail, the rest go.
        new Case("keeping partitions the target lacks", 2,
            w -> Map.of("records", List.of(at(w.get(0)), at(w.get(1)), at(w.get(2)), at(w.get(5))),
                "keepPartition", true), new int[] {0, 1}, true, false, h -> h, 2));

    for (Case c : cases) {
      String target = topics.unique("exact-dst");
      topics.createKeepingOldRecords(target, c.targetPartitions(), Map.of());
      Instant before = Instant.now().minusSeconds(1);
      Map<String, Object> body = new LinkedHashMap<>(c.body().apply(written));
      body.put("target", target);
      JsonNode started = startJob(agent, source, body);
      assertEquals(source, started.get("source").asText(), c.name());
      assertEquals(target, started.get("target").asText(), c.name());
      JsonNode done = awaitEnd(agent, started);
      assertEquals("COMPLETED", done.get("state").asText(), c.name() + ": " + done);
      assertEquals(c.chosen().length, done.get("sent").asLong(), c.name() + ": " + done);
      assertEquals(c.chosen().length + c.failed(), done.get("total").asLong(), c.name() + ": " + done);
      assertEquals(c.failed(), done.get("failed").asLong(), c.name() + ": " + done);

      List<ConsumerRecord<byte[], byte[]>> read = readAll(source);
      List<String> expected = new ArrayList<>();
      for (int i : c.chosen()) {
        ConsumerRecord<byte[], byte[]> original = read.stream()
            .filter(r -> r.partition() == written.get(i).partition() && r.offset() == written.get(i).offset())
            .findFirst().orElseThrow();
        expected.add(c.headersAfter().apply(bytes(original))
            + (c.keepPartition() ? " p" + original.partition() : "") + (c.keepTimestamp() ? " t" + original.timestamp() : ""));
      }
      List<ConsumerRecord<byte[], byte[]>> copies = readAll(target);
      List<String> actual = copies.stream().map(r -> bytes(r) + (c.keepPartition() ? " p" + r.partition() : "")
          + (c.keepTimestamp() ? " t" + r.timestamp() : "")).toList();
      assertEquals(sorted(expected), sorted(actual), c.name());
      if (!c.keepTimestamp()) {
        for (ConsumerRecord<byte[], byte[]> r : copies) {
          assertTrue(r.timestamp() >= before.toEpochMilli(), c.name() + ": a new time, not " + r.timestamp());
        }
      }
      for (JsonNode failure : done.get("failures")) {
        assertEquals(2, failure.get("partition").asInt(), c.name() + ": " + done);
        assertEquals("“" + target + "” has 2 partitions, so the record cannot keep its partition 2.",
            failure.get("message").asText());
      }
      assertEquals(c.failed(), done.get("failures").size(), c.name() + ": " + done);
    }
  }

  @Test
  void recordsSentBackToTheirOwnTopicAreAppendedOnce() throws Exception {
    String topic = topics.unique("same");
    topics.createKeepingOldRecords(topic, 1, Map.of());
    List<RecordMetadata> written = write(IntStream.range(0, 5).mapToObj(i -> sourceRecord(topic, i))
        .map(r -> new ProducerRecord<>(topic, 0, r.timestamp(), r.key(), r.value(), r.headers())).toList());
    // A query matching everything is bounded by the end the scan took at its start, so it cannot chase its copies.
    for (Map<String, Object> chosen : List.of(
        Map.<String, Object>of("records", List.of(at(written.get(4)), at(written.get(1)), at(written.get(3)))),
        Map.<String, Object>of("query", Map.of()))) {
      List<String> before = readAll(topic).stream().map(RepublishApiTest::bytes).toList();
      Map<String, Object> body = new LinkedHashMap<>(chosen);
      body.put("target", topic);
      JsonNode done = awaitEnd(agent, startJob(agent, topic, body));
      assertEquals("COMPLETED", done.get("state").asText(), done.toString());
      int count = chosen.containsKey("records") ? 3 : before.size();
      assertEquals(count, done.get("sent").asLong(), done.toString());
      assertEquals(count, done.get("total").asLong(), done.toString());
      Thread.sleep(500);
      List<String> after = readAll(topic).stream().map(RepublishApiTest::bytes).toList();
      assertEquals(before.size() + count, after.size(), "each chosen record once more, nothing else");
      assertEquals(before, after.subList(0, before.size()));
      // Within a partition the copies keep the order of their offsets.
      List<String> copies = chosen.containsKey("records")
          ? List.of(before.get(1), before.get(3), before.get(4)) : before;
      assertEquals(copies, after.subList(before.size(), after.size()));
    }

    JsonNode list = agent.api.get(jobs(agent) + "?size=2").json();
    assertEquals(2, list.get("content").size(), list.toString());
    assertTrue(list.get("content").get(0).get("total").asLong() > list.get("content").get(1).get("total").asLong(),
        "the newest job (by query) first: " + list);
    Api.Reply unknown = agent.api.get(jobs(agent) + "/no-such-job");
    assertEquals(404, unknown.status());
    assertEquals("There is no job with the id “no-such-job”; jobs are kept for an hour after they end.",
        unknown.json().get("message").asText());
  }

  @Test
  void aCancelledJobStopsAndItsCountIsWhatKafkaHolds() throws Exception {
    TestTopics.Pair pair = topics.pair("long", 2, 2, Map.of());
    String source = pair.source();
    String target = pair.target();
    write(IntStream.range(0, 6000).mapToObj(i -> new ProducerRecord<>(source, i % 2, utf8("k" + i), utf8("v" + i)))
        .toList());
    JsonNode started = startJob(slow, source, Map.of("query", Map.of("maxScanned", 6000), "target", target));
    assertTrue(started.get("total").isNull(), "a query's total is unknown until its scan ends: " + started);
    String job = jobs(slow) + "/" + started.get("id").asText();
    slow.await(job, 30, j -> j.get("sent").asLong() > 100);

    Api.Reply cancelled = slow.api.delete(job);
    assertEquals(200, cancelled.status(), cancelled.body());
    assertEquals("CANCELLED", cancelled.json().get("state").asText(), cancelled.body());
    long sent = cancelled.json().get("sent").asLong();
    assertTrue(sent > 100 && sent < 6000, cancelled.body());
    Thread.sleep(1500);
    JsonNode later = slow.api.get(job).json();
    assertEquals("CANCELLED", later.get("state").asText());
    assertEquals(sent, later.get("sent").asLong(), "the count stops with the job");
    assertEquals(sent, readAll(target).size(), "every acknowledged record counts, and nothing is written after");
    // Cancelling again answers the ended job as it is.
    assertEquals(sent, slow.api.delete(job).json().get("sent").asLong());
  }

  @Test
  void aJobRunningWhenTheAgentIsKilledIsShownAsFailedAfterTheRestart() throws Exception {
    TestTopics.Pair pair = topics.pair("killed", 1, 1, Map.of());
    String source = pair.source();
    String target = pair.target();
    write(IntStream.range(0, 3000).mapToObj(i -> new ProducerRecord<>(source, 0, utf8("k" + i), utf8("v" + i))).toList());
    java.nio.file.Path state = java.nio.file.Files.createTempDirectory("nerio-record-jobs-");
    String job;
    try (AgentProcess first = AgentProcess.start(state, Map.of("NERIO_AGENT_COPY_RATE", "300"))) {
      first.awaitReady();
      Api api = new Api(first);
      String cluster = api.post("/api/v1/clusters", Api.clusterRequest("Killed", LocalKafka.plaintext(), "PLAINTEXT"))
          .json().get("id").asText();
      Api.Reply started = api.post("/api/v1/clusters/" + cluster + "/topics/" + source + "/messages/republish",
          Map.of("query", Map.of(), "target", target));
      assertEquals(202, started.status(), started.body());
      job = "/api/v1/clusters/" + cluster + "/record-jobs/" + started.json().get("id").asText();
      // past the first progress notes saved (every 2 s)
      JsonNode running = null;
      long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
      while (System.nanoTime() < deadline && (running = api.get(job).json()).get("sent").asLong() < 900) {
        Thread.sleep(100);
      }
      assertEquals("RUNNING", running.get("state").asText(), running.toString());
      assertTrue(running.get("sent").asLong() >= 900, "the job did not get going: " + running);
      Thread.sleep(2500);
      first.kill();
    }
    try (AgentProcess second = AgentProcess.start(state, Map.of())) {
      second.awaitReady();
      JsonNode failed = new Api(second).get(job).json();
      assertEquals("FAILED", failed.get("state").asText(), failed.toString());
      long sent = failed.get("sent").asLong();
      assertTrue(sent > 0 && sent < 3000, failed.toString());
      assertTrue(sent <= readAll(target).size(), "the saved count never exceeds what Kafka holds: " + failed);
      assertEquals(String.format(java.util.Locale.ROOT, "The agent stopped during the job: %,d records had been sent.",
          sent), failed.get("error").asText());
      assertTrue(failed.get("finishedAt").isTextual(), failed.toString());
    }
  }

  @Test
  void aRedriveSendsEachRecordToTheTopicItsHeaderNamesAndListsTheRest() throws Exception {
    String dlq = topics.unique("dlq");
    String a = topics.unique("orders");
    String b = topics.unique("payments");
    String missing = topics.unique("never-created");
    topics.createKeepingOldRecords(dlq, 2, Map.of());
    topics.createKeepingOldRecords(a, 3, Map.of());
    topics.createKeepingOldRecords(b, 1, Map.of());
    // name: the value of each record's origin header; null for none, "" for a header without a value
    List<String> names = List.of(a, b, a, missing, "-", b, a, missing, "", "-", "last", "__consumer_offsets");
    List<ProducerRecord<byte[], byte[]>> records = new ArrayList<>();
    for (int i = 0; i < names.size(); i++) {
      List<Header> headers = new ArrayList<>();
      headers.add(header("reason", utf8("boom " + i)));
      switch (names.get(i)) {
        case "-" -> { }
        case "" -> headers.add(header("origin", null));
        case "last" -> {
          headers.add(header("origin", utf8(b)));
          headers.add(header("origin", utf8(a))); // the last header of the name counts
        }
        default -> headers.add(header("origin", utf8(names.get(i))));
      }
      records.add(new ProducerRecord<>(dlq, i % 2, null, new byte[] {(byte) i, (byte) 0xfe}, utf8("v" + i), headers));
    }
    List<RecordMetadata> written = write(records);

    Api.Reply dry = agent.api.post(agent.topic(dlq) + "/messages/republish",
        Map.of("query", Map.of(), "targetFromHeader", "origin", "dryRun", true));
    assertEquals(200, dry.status(), dry.body());
    JsonNode preview = dry.json();
    assertEquals(Map.of(a, 4L, b, 2L), Api.JSON.convertValue(preview.get("targets"),
        new com.fasterxml.jackson.core.type.TypeReference<TreeMap<String, Long>>() {}), preview.toString());
    List<String> expectMissing = new ArrayList<>();
    List<String> expectNoHeader = new ArrayList<>();
    for (int i = 0; i < names.size(); i++) {
      String where = written.get(i).partition() + "/" + written.get(i).offset();
      switch (names.get(i)) {
        case "-", "" -> expectNoHeader.add(where);
        case "last" -> { }
        default -> {
          if (!names.get(i).equals(a) && !names.get(i).equals(b)) {
            expectMissing.add(where + " " + names.get(i));
          }
        }
      }
    }
    Function<JsonNode, List<String>> places = list -> sorted(java.util.stream.StreamSupport.stream(list.spliterator(), false)
        .map(n -> n.get("partition").asInt() + "/" + n.get("offset").asLong()
            + (n.has("topic") ? " " + n.get("topic").asText() : "")).toList());
    assertEquals(sorted(expectMissing), places.apply(preview.get("missingTopic")), preview.toString());
    assertEquals(sorted(expectNoHeader), places.apply(preview.get("noHeader")), preview.toString());
    assertEquals(3, preview.get("missingTopicTotal").asLong());
    assertEquals(3, preview.get("noHeaderTotal").asLong());
    assertEquals(12, preview.get("records").asLong());
    assertEquals("END_OF_RANGE", preview.get("end").asText());
    assertEquals(0, readAll(a).size() + readAll(b).size(), "a dry run writes nothing");

    JsonNode done = awaitEnd(agent, startJob(agent, dlq, Map.of("query", Map.of(), "targetFromHeader", "origin")));
    assertEquals("COMPLETED", done.get("state").asText(), done.toString());
    assertTrue(done.get("target").isNull(), done.toString());
    assertEquals("origin", done.get("targetFromHeader").asText());
    assertEquals(6, done.get("sent").asLong(), done.toString());
    assertEquals(6, done.get("skipped").asLong(), done.toString());
    assertEquals(12, done.get("total").asLong(), done.toString());
    assertEquals(sorted(expectMissing), places.apply(done.get("missingTopic")), done.toString());
    assertEquals(sorted(expectNoHeader), places.apply(done.get("noHeader")), done.toString());
    Function<String, List<String>> keysIn = topic -> {
      try {
        return sorted(readAll(topic).stream().map(r -> hex(r.key()) + " " + new String(r.value(), StandardCharsets.UTF_8))
            .toList());
      } catch (Exception e) {
        throw new AssertionError(e);
      }
    };
    assertEquals(sorted(List.of("00fe v0", "02fe v2", "06fe v6", "0afe v10")), keysIn.apply(a));
    assertEquals(sorted(List.of("01fe v1", "05fe v5")), keysIn.apply(b));
  }

  record Refused(String name, Map<String, Object> body, int status, String message) {}

  @Test
  void badRequestsAreRefusedWithASentenceAndNothingIsSent() throws Exception {
    TestTopics.Pair pair = topics.pair("bad", 1, 1, Map.of());
    String source = pair.source();
    String target = pair.target();
    write(IntStream.range(0, 3).mapToObj(i -> new ProducerRecord<>(source, 0, utf8("k" + i), utf8("v" + i))).toList());
    Map<String, Object> one = Map.of("partition", 0, "offset", 0);
    List<Map<String, Object>> tooMany = IntStream.range(0, 10_001)
        .mapToObj(i -> Map.<String, Object>of("partition", 0, "offset", i)).toList();
    String missing = topics.unique("absent");
    List<Refused> table = List.of(
        new Refused("both", Map.of("records", List.of(one), "query", Map.of(), "target", target), 400,
            "Choose the records to send with either “records” (a list of partitions and offsets) or “query” (a search),"
                + " not both."),
        new Refused("neither", Map.of("target", target), 400, "Choose the records to send with either “records” (a"
            + " list of partitions and offsets) or “query” (a search), one of them."),
        new Refused("too many", Map.of("records", tooMany, "target", target), 400,
            "At most 10,000 records can be sent by list, not 10,001. Send them by query instead."),
        new Refused("empty list", Map.of("records", List.of(), "target", target), 400,
            "The list of records is empty. Choose at least one record to send."),
        new Refused("no offset", Map.of("records", List.of(Map.of("partition", 0)), "target", target), 400,
            "Every record in the list needs its “partition” and “offset”."),
        new Refused("two targets", Map.of("records", List.of(one), "target", target, "targetFromHeader", "h"), 400,
            "Give either “target” (a topic) or “targetFromHeader” (the header that names each record's topic), not both."),
        new Refused("no target", Map.of("records", List.of(one)), 400, "Choose where the records go: “target”, a"
            + " topic, or “targetFromHeader”, the header that names each record's topic."),
        new Refused("dry run with a target", Map.of("records", List.of(one), "target", target, "dryRun", true), 400,
            "A dry run is for a redrive (“targetFromHeader”): it tells where each record would go. With one target"
                + " every record goes there."),
        new Refused("unknown query key", Map.of("query", Map.of("vlaue", "x"), "target", target), 400,
            "The query key “vlaue” is not known; use from, offset, timestamp, to, partition, direction, key,"
                + " keyEncoding, allPartitions, text, filter, limit, maxScanned."),
        new Refused("bad filter", Map.of("query", Map.of("filter", "vlue == 1"), "target", target), 400,
            "The filter has an error at column 1: undeclared reference to 'vlue'."),
        new Refused("bad header", Map.of("records", List.of(one), "target", target,
            "headers", Map.of("add", List.of(Map.of("key", "h", "value", "not base64!", "encoding", "BASE64")))), 400,
            "The value of header “h” is not valid base64. Use the standard alphabet (A–Z, a–z, 0–9, + and /) with ="
                + " padding to a multiple of four characters, without spaces or line breaks."),
        new Refused("missing target", Map.of("records", List.of(one), "target", missing), 404,
            "The target topic “" + missing + "” does not exist. Create it first, or choose another topic."),
        new Refused("internal target", Map.of("records", List.of(one), "target", "__consumer_offsets"), 403,
            "__consumer_offsets is one of Kafka's internal topics; Nerio does not send records to it."));
    for (Refused r : table) {
      Api.Reply reply = agent.api.post(agent.topic(source) + "/messages/republish", r.body());
      assertEquals(r.status(), reply.status(), r.name() + ": " + reply.body());
      assertEquals(r.message(), reply.json().get("message").asText(), r.name());
    }
    Api.Reply noSource = agent.api.post(agent.topic(missing) + "/messages/republish",
        Map.of("records", List.of(one), "target", target));
    assertEquals(404, noSource.status(), noSource.body());
    assertEquals("Topic “" + missing + "” does not exist; it may have been deleted.",
        noSource.json().get("message").asText());
    assertEquals(0, readAll(target).size(), "nothing was sent");

    // Records that are not there fail one by one; the others still go and the job completes.
    topics.admin.deleteRecords(Map.of(new TopicPartition(source, 0), RecordsToDelete.beforeOffset(1)))
        .all().get(30, TimeUnit.SECONDS);
    JsonNode done = awaitEnd(agent, startJob(agent, source, Map.of("target", target, "records", List.of(
        Map.of("partition", 0, "offset", 0), Map.of("partition", 0, "offset", 2), Map.of("partition", 0, "offset", 50),
        Map.of("partition", 4, "offset", 0)))));
    assertEquals("COMPLETED", done.get("state").asText(), done.toString());
    assertEquals(1, done.get("sent").asLong(), done.toString());
    assertEquals(3, done.get("failed").asLong(), done.toString());
    assertEquals(4, done.get("total").asLong(), done.toString());
    Map<String, String> failures = new TreeMap<>();
    done.get("failures").forEach(f -> failures.put(f.get("partition").asInt() + "/" + f.get("offset").asLong(),
        f.get("message").asText()));
    assertEquals(Map.of(
        "0/0", "The record at offset 0 of partition 0 no longer exists: the partition now begins at offset 1.",
        "0/50", "Partition 0 of “" + source + "” has no record at offset 50: it ends at offset 3.",
        "4/0", "“" + source + "” has no partition 4."), failures);
    assertEquals(List.of("6b32 7632"), readAll(target).stream().map(RepublishApiTest::bytes).toList());
  }
}
