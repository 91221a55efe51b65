package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.Socket;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import org.apache.kafka.clients.admin.ListOffsetsResult;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.header.Header;
import org.apache.kafka.common.header.internals.RecordHeader;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Importing a file of records into a topic while it uploads, against the real broker. */
class ImportTest {
  private static final long BASE = 1_700_000_000_000L;
  private static TopicAgent agent;
  private static TestTopics topics;

  @BeforeAll
  static void start() throws Exception {
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    topics = new TestTopics("import");
  }

  @AfterAll
  static void stop() throws Exception {
    for (AutoCloseable c : new AutoCloseable[] {topics, agent}) {
      if (c != null) {
        c.close();
      }
    }
  }

  private static Api.Reply importFile(TopicAgent to, String topic, String query, byte[] body) throws Exception {
    return to.api.send("POST", to.topic(topic) + "/messages/import" + query, body,
        Map.of("Content-Type", "application/x-ndjson"));
  }

  private static byte[] bytes(String text) {
    return text == null ? null : text.getBytes(StandardCharsets.UTF_8);
  }

  /** Every record of the topic up to its end offsets as they are now, by partition, in offset order. */
  static Map<Integer, List<ConsumerRecord<byte[], byte[]>>> readAll(String topic) throws Exception {
    return TestTopics.readAll(topic).stream()
        .collect(Collectors.groupingBy(ConsumerRecord::partition, TreeMap::new, Collectors.toList()));
  }

  private static String header(ConsumerRecord<byte[], byte[]> record, String name) {
    Header header = record.headers().lastHeader(name);
    return header == null ? null : new String(header.value(), StandardCharsets.UTF_8);
  }

  /** One bad line of a file: where it is, what it says, and the failure the answer must give for it. */
  record Bad(int line, String text, String message) {}

  @Test
  void aHundredThousandLinesWithBadOnesAtKnownNumbers() throws Exception {
    String topic = topics.unique("lines");
    topics.create(topic, 3, Map.of("max.message.bytes", "4096"));
    int total = 100_000;
    List<Bad> bad = List.of(
        new Bad(7, "{\"partition\":1,\"key\":\"k7\",\"value\":", "The line is not valid JSON (column 35)."),
        new Bad(500, "{\"partition\":2,\"value\":\"not base64!\",\"valueEncoding\":\"BASE64\"}",
            "The value is not valid base64. Use the standard alphabet (A–Z, a–z, 0–9, + and /) with = padding to a"
                + " multiple of four characters, without spaces or line breaks."),
        new Bad(1234, "{\"partition\":0,\"key\":\"00ff\",\"keyEncoding\":\"HEX\",\"value\":\"v\"}",
            "The key encoding “HEX” is not known; use STRING, BASE64 or NULL."),
        new Bad(20_000, "{\"partition\":9,\"value\":\"v\"}",
            "Topic “" + topic + "” has no partition 9; its partitions are 0 to 2."),
        new Bad(30_000, "{\"value\":\"no partition named\"}", "The line names no partition, which keepPartition needs."),
        new Bad(54_321, "{\"partition\":1,\"value\":\"" + "x".repeat(5000) + "\"}",
            "The record is too large for topic “" + topic + "”: its limit is 4096 bytes (max.message.bytes)."),
        new Bad(77_777, "{\"partition\":1,\"value\":\"" + "y".repeat(1100 * 1024) + "\"}",
            "The line is longer than the limit of 1024 KiB, so it was skipped."),
        new Bad(88_888, "[1,2]", "The line is not a JSON object; each line holds one record."),
        new Bad(99_999, "{\"partition\":\"one\",\"value\":\"v\"}",
            "The field “partition” of the line must be a whole number."));
    Map<Integer, Bad> badAt = new TreeMap<>();
    bad.forEach(b -> badAt.put(b.line(), b));
    int blank = 60_000;

    ByteArrayOutputStream file = new ByteArrayOutputStream();
    for (int i = 1; i <= total; i++) {
      String line = badAt.containsKey(i) ? badAt.get(i).text() : i == blank ? ""
          : "{\"partition\":" + i % 3 + ",\"key\":\"k" + i + "\",\"value\":\"line " + i
              + "\",\"headers\":[{\"key\":\"line\",\"value\":\"" + i + "\"}]}";
      file.writeBytes(bytes(line));
      if (i < total) {
        file.write('\n'); // the last line has no end of line
      }
    }
    Api.Reply reply = importFile(agent, topic, "?keepPartition=true", file.toByteArray());
    assertEquals(200, reply.status(), reply.body());
    JsonNode answer = reply.json();
    int good = total - bad.size() - 1;
    assertEquals(good, answer.get("written").asLong(), reply.body());
    assertEquals(bad.size(), answer.get("failed").asLong(), reply.body());
    List<String> failures = new ArrayList<>();
    answer.get("failures").forEach(f -> failures.add(f.get("line").asInt() + ": " + f.get("message").asText()));
    assertEquals(bad.stream().map(b -> b.line() + ": " + b.message()).toList(), failures);

    // Exactly the good lines, each once, in the partition each names, in file order.
    Set<Integer> found = new HashSet<>();
    for (var partition : readAll(topic).entrySet()) {
      int previous = 0;
      for (ConsumerRecord<byte[], byte[]> record : partition.getValue()) {
        int line = Integer.parseInt(header(record, "line"));
        assertTrue(found.add(line), "line " + line + " is in the topic twice");
        assertTrue(line > previous, "line " + line + " after line " + previous + " in partition " + partition.getKey());
        previous = line;
        assertEquals(line % 3, partition.getKey().intValue());
        assertEquals("k" + line, new String(record.key(), StandardCharsets.UTF_8));
        assertEquals("line " + line, new String(record.value(), StandardCharsets.UTF_8));
      }
    }
    assertEquals(good, found.size());
    assertTrue(bad.stream().noneMatch(b -> found.contains(b.line())) && !found.contains(blank));
  }

  @Test
  void onlyTheFirstHundredFailuresAreListedWhileAllAreCounted() throws Exception {
    String topic = topics.unique("many-failures");
    topics.create(topic, 2, Map.of("max.message.bytes", "2048"));
    // Every other line fails: bad JSON found while reading, records too large found by the producer.
    StringBuilder file = new StringBuilder();
    for (int i = 1; i <= 400; i++) {
      file.append(i % 2 == 1 ? "{\"value\":\"fine " + i + "\"}"
          : i % 4 == 0 ? "{\"value\":\"" + "z".repeat(3000) + "\"}" : "{oops").append('\n');
    }
    Api.Reply reply = importFile(agent, topic, "", bytes(file.toString()));
    assertEquals(200, reply.status(), reply.body());
    assertEquals(200, reply.json().get("written").asLong());
    assertEquals(200, reply.json().get("failed").asLong());
    List<Integer> listed = new ArrayList<>();
    reply.json().get("failures").forEach(f -> listed.add(f.get("line").asInt()));
    List<Integer> firstHundred = new ArrayList<>();
    for (int i = 2; i <= 200; i += 2) {
      firstHundred.add(i);
    }
    assertEquals(firstHundred, listed);
    assertEquals(200, readAll(topic).values().stream().mapToInt(List::size).sum());
  }

  @Test
  void anExportImportedIntoAnEmptyTopicGivesTheSameRecords() throws Exception {
    TestTopics.Pair pair = topics.pair("export", 3, 3, Map.of());
    String source = pair.source();
    String target = pair.target();
    byte[][] keys = {{(byte) 0xff, 0, (byte) 0x80}, bytes("text key"), null, new byte[0], bytes("ключ ✓")};
    byte[][] values = {{(byte) 0xc3, 0x28, 0, 1}, bytes("{\"a\":1}"), null, new byte[0], bytes("line\nbreak \"q\"")};
    try (KafkaProducer<byte[], byte[]> producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "acks", "all"), new ByteArraySerializer(), new ByteArraySerializer())) {
      for (int i = 0; i < 60; i++) {
        List<Header> headers = List.of(new RecordHeader("h", new byte[] {(byte) i, (byte) 0xfe}),
            new RecordHeader("h", bytes("second " + i)), new RecordHeader("empty", i % 2 == 0 ? null : new byte[0]));
        // Timestamps out of order within a partition: each record keeps its own.
        producer.send(new ProducerRecord<>(source, i % 3, BASE + (i * 7919L) % 1000, keys[i % keys.length],
            values[(i / 2) % values.length], headers)).get(10, TimeUnit.SECONDS);
      }
    }
    Api.Reply export = agent.api.get(agent.topic(source) + "/messages/export?format=ndjson");
    assertEquals(200, export.status(), export.body());
    Api.Reply reply = importFile(agent, target, "?keepPartition=true", bytes(export.body()));
    assertEquals(200, reply.status(), reply.body());
    assertEquals(60, reply.json().get("written").asLong(), reply.body());
    assertEquals(0, reply.json().get("failed").asLong(), reply.body());

    Map<Integer, List<ConsumerRecord<byte[], byte[]>>> before = readAll(source);
    Map<Integer, List<ConsumerRecord<byte[], byte[]>>> after = readAll(target);
    for (int p = 0; p < 3; p++) {
      assertEquals(20, after.get(p).size(), "partition " + p);
      assertEquals(exact(before.get(p)), exact(after.get(p)), "partition " + p);
    }
  }

  /** Key, value, headers and timestamp of each record, byte for byte, in order. */
  private static List<String> exact(List<ConsumerRecord<byte[], byte[]>> records) {
    return records.stream().map(r -> RepublishApiTest.bytes(r) + " @" + r.timestamp()).toList();
  }

  @Test
  void plainValueLinesAreWrittenAsTheyAre() throws Exception {
    String topic = topics.unique("values");
    topics.create(topic, 1, Map.of());
    ByteArrayOutputStream file = new ByteArrayOutputStream();
    file.writeBytes(bytes("first\nsecond, with spaces \r\n\n{\"json\":true}\n"));
    file.writeBytes(new byte[] {(byte) 0xff, (byte) 0xfe, 'b', '\n'});
    file.writeBytes(bytes("  \nlast"));
    Api.Reply reply = importFile(agent, topic, "?lines=values", file.toByteArray());
    assertEquals(200, reply.status(), reply.body());
    assertEquals(6, reply.json().get("written").asLong(), reply.body());
    assertEquals(0, reply.json().get("failed").asLong(), reply.body());
    List<ConsumerRecord<byte[], byte[]>> records = readAll(topic).get(0);
    List<byte[]> expected = List.of(bytes("first"), bytes("second, with spaces "), bytes("{\"json\":true}"),
        new byte[] {(byte) 0xff, (byte) 0xfe, 'b'}, bytes("  "), bytes("last"));
    assertEquals(expected.size(), records.size());
    for (int i = 0; i < expected.size(); i++) {
      assertArrayEquals(expected.get(i), records.get(i).value(), "record " + i);
      assertEquals(null, records.get(i).key());
    }
  }

  @Test
  void requestsRefusedBeforeALineIsRead() throws Exception {
    String topic = topics.unique("refused");
    topics.create(topic, 1, Map.of());
    String compacted = topics.unique("compacted");
    topics.create(compacted, 1, Map.of("cleanup.policy", "compact"));
    String missing = topics.unique("missing");
    record Refusal(String topic, String query, String contentType, int status, String message) {}
    List<Refusal> refusals = List.of(
        new Refusal(missing, "", "application/x-ndjson", 404, "Topic “" + missing + "” does not exist; it may have been deleted."),
        new Refusal(topic, "?lines=values&keepPartition=true", "application/x-ndjson", 400,
            "Plain values name no partition, so keepPartition cannot be used with lines=values."),
        new Refusal(topic, "?lines=csv", "application/x-ndjson", 400, "The lines “csv” are not known: leave out “lines”"
            + " for exported records, or use lines=values for one value per line."),
        new Refusal(topic, "", "text/plain", 415, "Send the request body with the content type application/x-ndjson."),
        new Refusal("__consumer_offsets", "", "application/x-ndjson", 403,
            "“__consumer_offsets” is one of Kafka's internal topics; Nerio does not import records into it."));
    for (Refusal r : refusals) {
      Api.Reply reply = agent.api.send("POST", agent.topic(r.topic()) + "/messages/import" + r.query(),
          "{\"value\":\"v\"}\n", Map.of("Content-Type", r.contentType()));
      assertEquals(r.status(), reply.status(), r + ": " + reply.body());
      assertEquals(r.message(), reply.json().get("message").asText(), r.toString());
      // The body was left unread, so the connection cannot carry another request.
      assertEquals("close", reply.header("Connection"), r.toString());
    }
    assertEquals(0, TestTopics.readAll(topic).size());

    // A compacted topic takes only records with a key: each keyless line is a failure of its own.
    Api.Reply reply = importFile(agent, compacted, "", bytes("{\"key\":\"a\",\"value\":\"1\"}\n{\"value\":\"2\"}\n"));
    assertEquals(200, reply.status(), reply.body());
    assertEquals(1, reply.json().get("written").asLong());
    assertEquals("Topic “" + compacted + "” is compacted, so each record needs a key, and this line has none.",
        reply.json().get("failures").get(0).get("message").asText());

    // The broker's own refusal of a record is that line's failure, in Kafka's words.
    String recent = topics.unique("recent-only");
    topics.create(recent, 1, Map.of("message.timestamp.before.max.ms", "3600000"));
    reply = importFile(agent, recent, "", bytes("{\"timestamp\":1000,\"value\":\"from 1970\"}\n"));
    assertEquals(200, reply.status(), reply.body());
    assertEquals(0, reply.json().get("written").asLong(), reply.body());
    assertEquals(1, reply.json().get("failed").asLong(), reply.body());
    JsonNode refused = reply.json().get("failures").get(0);
    assertEquals(1, refused.get("line").asInt());
    assertTrue(refused.get("message").asText().startsWith("Kafka refused the record: ")
        && refused.get("message").asText().contains("1000"), refused.toString());
  }

  @Test
  void aClientThatStopsSendingHalfWayHasTheLinesItSentWritten() throws Exception {
    String topic = topics.unique("cut-off");
    topics.create(topic, 2, Map.of());
    int sent = 1000;
    StringBuilder lines = new StringBuilder();
    for (int i = 1; i <= sent; i++) {
      lines.append("{\"value\":\"line ").append(i).append("\"}\n");
    }
    lines.append("{\"value\":\"half a li");
    byte[] body = bytes(lines.toString());
    String head = "POST " + agent.topic(topic) + "/messages/import HTTP/1.1\r\nHost: 127.0.0.1:" + agent.agent.port()
        + "\r\nContent-Type: application/x-ndjson\r\nContent-Length: " + (body.length * 10) + "\r\n\r\n";
    try (Socket socket = new Socket("127.0.0.1", agent.agent.port())) {
      OutputStream out = socket.getOutputStream();
      out.write(head.getBytes(StandardCharsets.ISO_8859_1));
      out.write(body);
      out.flush();
      Thread.sleep(300);
    }
    String line = agent.awaitLogLine("import into " + topic + " cut off by its client", 30,
        "the agent did not end the import of a client that left");
    assertTrue(line.contains("after line " + sent + ": " + sent + " records written, 0 lines failed"), line);
    List<String> values = new ArrayList<>();
    readAll(topic).values().forEach(records -> records.forEach(r -> values.add(new String(r.value(), StandardCharsets.UTF_8))));
    assertEquals(sent, values.size());
    assertTrue(values.containsAll(List.of("line 1", "line " + sent)), values.toString());
    // Its place is free again: the next import answers.
    assertEquals(200, importFile(agent, topic, "?lines=values", bytes("after")).status());
  }

  /** Lines "{partition, value: line-N padded}" made as they are read, so a file of any size costs no memory. */
  static final class GeneratedLines extends InputStream {
    private final long lines;
    private final int partitions;
    private long next = 1;
    private byte[] current = new byte[0];
    private int position;

    GeneratedLines(long lines, int partitions) {
      this.lines = lines;
      this.partitions = partitions;
    }

    static String value(long line) {
      return String.format("line-%09d-%s", line, "p".repeat(80));
    }

    @Override
    public int read() {
      byte[] one = new byte[1];
      return read(one, 0, 1) < 0 ? -1 : one[0] & 0xff;
    }

    @Override
    public int read(byte[] buffer, int offset, int length) {
      if (position == current.length) {
        if (next > lines) {
          return -1;
        }
        current = bytes("{\"partition\":" + (next % partitions) + ",\"value\":\"" + value(next) + "\"}\n");
        position = 0;
        next++;
      }
      int n = Math.min(length, current.length - position);
      System.arraycopy(current, position, buffer, offset, n);
      position += n;
      return n;
    }
  }

  @Test
  void aKilledAgentLeavesEveryLineInKafkaAtMostOnceAndInFileOrder() throws Exception {
    String topic = topics.unique("killed");
    int partitions = 3;
    topics.create(topic, partitions, Map.of());
    long lines = 3_000_000;
    TopicAgent victim = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    CompletableFuture<HttpResponse<String>> upload;
    try {
      victim.detail(topic); // its cluster opened, as the console opens it before an import
      HttpRequest request = HttpRequest.newBuilder(URI.create(victim.agent.base() + victim.topic(topic)
              + "/messages/import?keepPartition=true"))
          .header("Content-Type", "application/x-ndjson")
          .POST(HttpRequest.BodyPublishers.ofInputStream(() -> new GeneratedLines(lines, partitions)))
          .build();
      upload = HttpClient.newHttpClient().sendAsync(request, HttpResponse.BodyHandlers.ofString());
      long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
      while (total(topic) < 30_000) {
        assertTrue(System.nanoTime() < deadline, "the import wrote under 30,000 records in 60 s");
        assertTrue(!upload.isDone(), () -> "the import ended before the kill: " + upload.join().body() + "\n"
            + output(victim));
        Thread.sleep(20);
      }
      victim.agent.kill();
    } finally {
      victim.close();
    }
    assertTrue(upload.handle((r, e) -> e != null).get(30, TimeUnit.SECONDS), "the upload failed with the agent");

    // Per partition, what Kafka holds is the start of that partition's lines of the file: none twice, none left
    // out before the last one there, in file order.
    long held = 0;
    for (var partition : readAll(topic).entrySet()) {
      List<ConsumerRecord<byte[], byte[]>> records = partition.getValue();
      for (int k = 0; k < records.size(); k++) {
        long line = (long) k * partitions + (partition.getKey() == 0 ? partitions : partition.getKey());
        assertEquals(GeneratedLines.value(line), new String(records.get(k).value(), StandardCharsets.UTF_8),
            "record " + k + " of partition " + partition.getKey());
      }
      held += records.size();
    }
    assertTrue(held >= 30_000 && held < lines, "held " + held);
  }

  private static String output(TopicAgent agent) {
    try {
      return agent.agent.output();
    } catch (java.io.IOException e) {
      return "(no log: " + e + ")";
    }
  }

  private static long total(String topic) throws Exception {
    Map<TopicPartition, OffsetSpec> latest = new java.util.HashMap<>();
    for (int p = 0; p < 3; p++) {
      latest.put(new TopicPartition(topic, p), OffsetSpec.latest());
    }
    return topics.admin.listOffsets(latest).all().get(30, TimeUnit.SECONDS).values().stream()
        .mapToLong(ListOffsetsResult.ListOffsetsResultInfo::offset).sum();
  }
}
