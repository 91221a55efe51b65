import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.serialization.ByteArraySerializer;

/**
 * The Kafka side of the message benchmark, run with the agent jar on the class path (it carries the Kafka
 * client):
 *   create BOOTSTRAP TOPIC PARTITIONS
 *   produce BOOTSTRAP TOPIC COUNT BYTES      writes COUNT records of BYTES bytes as fast as the client can
 *   orders BOOTSTRAP TOPIC COUNT             writes COUNT orders of about 1 KB of JSON keyed "customer-{i % 1000}"
 *                                            (default partitioner); one in 10,000 has "order":{"status":"flagged"}
 *   sse URL COUNT READY_FILE [LAST_EVENT_ID] counts "message" events of an event stream until COUNT, checking
 *                                            that every partition's offsets arrive once and in order
 *   lines COUNT                              the same for "partition offset" lines on standard input (kcat -f)
 * Both counters print: records received, records out of order, seconds from the first record to the last.
 */
public final class BenchKafka {
  public static void main(String[] args) throws Exception {
    switch (args[0]) {
      case "create" -> {
        try (Admin admin = Admin.create(Map.of("bootstrap.servers", args[1]))) {
          admin.createTopics(List.of(new NewTopic(args[2], Integer.parseInt(args[3]), (short) 1))).all().get(30, TimeUnit.SECONDS);
        }
      }
      case "orders" -> orders(args[1], args[2], Long.parseLong(args[3]));
      case "produce" -> produce(args[1], args[2], Long.parseLong(args[3]), Integer.parseInt(args[4]));
      case "sse" -> sse(args[1], Long.parseLong(args[2]), args[3], args.length > 4 ? args[4] : null);
      case "lines" -> lines(Long.parseLong(args[1]));
      default -> throw new IllegalArgumentException(args[0]);
    }
  }

  static void produce(String bootstrap, String topic, long count, int bytes) throws Exception {
    Properties props = new Properties();
    props.put("bootstrap.servers", bootstrap);
    props.put("linger.ms", "5");
    props.put("batch.size", "262144");
    props.put("compression.type", "none");
    long started = System.nanoTime();
    try (KafkaProducer<byte[], byte[]> producer = new KafkaProducer<>(props, new ByteArraySerializer(), new ByteArraySerializer())) {
      byte[] value = new byte[bytes];
      Arrays.fill(value, (byte) 'x');
      for (long i = 0; i < count; i++) {
        producer.send(new ProducerRecord<>(topic, value));
      }
      producer.flush();
    }
    double seconds = (System.nanoTime() - started) / 1e9;
    System.out.printf("producer: %,d records of %d B in %.2f s (%,.0f records/s)%n", count, bytes, seconds, count / seconds);
  }

  static void orders(String bootstrap, String topic, long count) throws Exception {
    Properties props = new Properties();
    props.put("bootstrap.servers", bootstrap);
    props.put("linger.ms", "20");
    props.put("batch.size", "524288");
    props.put("compression.type", "none");
    String pad = "x".repeat(820);
    long started = System.nanoTime();
    try (KafkaProducer<byte[], byte[]> producer = new KafkaProducer<>(props, new ByteArraySerializer(), new ByteArraySerializer())) {
      for (long i = 0; i < count; i++) {
        String value = "{\"id\":" + i + ",\"customer\":{\"id\":\"customer-" + (i % 1000) + "\",\"tier\":\""
            + (i % 7 == 0 ? "gold" : "silver") + "\"},\"order\":{\"total\":" + (i % 997) + "." + (i % 100)
            + ",\"status\":\"" + (i % 10_000 == 0 ? "flagged" : "accepted") + "\",\"lines\":" + (1 + i % 9)
            + "},\"note\":\"" + pad + "\"}";
        producer.send(new ProducerRecord<>(topic, ("customer-" + (i % 1000)).getBytes(StandardCharsets.UTF_8),
            value.getBytes(StandardCharsets.UTF_8)));
      }
      producer.flush();
    }
    double seconds = (System.nanoTime() - started) / 1e9;
    System.out.printf("producer: %,d orders of about 1 KB in %.2f s (%,.0f records/s)%n", count, seconds, count / seconds);
  }

  static void sse(String url, long count, String readyFile, String lastEventId) throws Exception {
    HttpClient client = HttpClient.newBuilder().version(HttpClient.Version.HTTP_1_1).build();
    HttpRequest.Builder request = HttpRequest.newBuilder(URI.create(url)).header("Accept", "text/event-stream");
    if (lastEventId != null) {
      request.header("Last-Event-ID", lastEventId);
    }
    HttpResponse<java.io.InputStream> response = client.send(request.build(), HttpResponse.BodyHandlers.ofInputStream());
    if (response.statusCode() != 200) {
      throw new IllegalStateException("the stream answered " + response.statusCode());
    }
    Pattern where = Pattern.compile("\"partition\":(\\d+),\"offset\":(\\d+)");
    Counter counter = new Counter();
    boolean ready = false;
    String event = "message";
    try (BufferedReader lines = new BufferedReader(new InputStreamReader(response.body(), StandardCharsets.UTF_8), 1 << 16)) {
      String line;
      while (counter.received < count && (line = lines.readLine()) != null) {
        if (line.startsWith("id:") && !ready) {
          ready = true;
          java.nio.file.Files.writeString(java.nio.file.Path.of(readyFile), line.substring(3).trim());
        } else if (line.startsWith("event:")) {
          event = line.substring(6).trim();
        } else if (line.startsWith("data:") && event.equals("message")) {
          Matcher m = where.matcher(line);
          if (!m.find()) {
            throw new IllegalStateException("no partition and offset in " + line);
          }
          counter.add(Integer.parseInt(m.group(1)), Long.parseLong(m.group(2)));
        } else if (line.isEmpty()) {
          event = "message";
        }
      }
    }
    counter.print();
  }

  static void lines(long count) throws Exception {
    Counter counter = new Counter();
    try (BufferedReader lines = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8), 1 << 16)) {
      String line;
      while (counter.received < count && (line = lines.readLine()) != null) {
        int space = line.indexOf(' ');
        counter.add(Integer.parseInt(line.substring(0, space)), Long.parseLong(line.substring(space + 1)));
      }
    }
    counter.print();
  }

  /** Records received, how many broke their partition's offset order, and the time from the first to the last. */
  static final class Counter {
    final Map<Integer, Long> next = new HashMap<>();
    long received;
    long outOfOrder;
    long first;
    long last;

    void add(int partition, long offset) {
      Long expected = next.get(partition);
      if (expected != null && offset != expected) {
        outOfOrder++;
      }
      next.put(partition, offset + 1);
      last = System.nanoTime();
      if (received++ == 0) {
        first = last;
      }
    }

    void print() {
      System.out.printf("%d %d %.3f%n", received, outOfOrder, (last - first) / 1e9);
    }
  }
}
