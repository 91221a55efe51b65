import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.node.ObjectNode;
import com.sun.net.httpserver.HttpServer;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.math.BigDecimal;
import java.math.BigInteger;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Instant;
import java.time.LocalDate;
import java.util.Map;
import java.util.Properties;
import java.util.TreeMap;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.serialization.ByteArraySerializer;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import io.nerio.agent.schema.RegistryClient;
import io.nerio.agent.schema.SchemaCache;
import io.nerio.agent.schema.SchemaCodec;
import io.nerio.agent.schema.SchemaDecoding;
import java.io.ByteArrayOutputStream;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.ByteBuffer;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import org.apache.avro.Schema;
import org.apache.avro.generic.GenericData;
import org.apache.avro.generic.GenericDatumWriter;
import org.apache.avro.io.BinaryEncoder;
import org.apache.avro.io.EncoderFactory;

/**
 * Decoding N Avro records of 10 fields through the registry codec, beside reading the same records' plain JSON
 * form as the browse does today (a strict UTF-8 read). Arguments: the registry URL, the record count.
 */
public class SchemaDecodeBench {
  static final String SCHEMA = """
      {"type":"record","name":"Bench","fields":[
        {"name":"id","type":"long"},{"name":"name","type":"string"},{"name":"price","type":"double"},
        {"name":"qty","type":"int"},{"name":"active","type":"boolean"},
        {"name":"at","type":{"type":"long","logicalType":"timestamp-millis"}},
        {"name":"day","type":{"type":"int","logicalType":"date"}},
        {"name":"amount","type":{"type":"bytes","logicalType":"decimal","precision":12,"scale":2}},
        {"name":"note","type":["null","string"]},{"name":"code","type":"string"}]}""";

  static final ObjectMapper JSON = new ObjectMapper();

  /** Record i of the benchmarks' records. */
  static GenericData.Record record(Schema schema, int i) {
    GenericData.Record r = new GenericData.Record(schema);
    r.put("id", (long) i);
    r.put("name", "item-" + i);
    r.put("price", i * 0.25);
    r.put("qty", i % 100);
    r.put("active", i % 2 == 0);
    r.put("at", 1714558530123L + i);
    r.put("day", 19800 + i % 365);
    r.put("amount", ByteBuffer.wrap(java.math.BigInteger.valueOf(123456L + i).toByteArray()));
    r.put("note", i % 3 == 0 ? null : "note " + i);
    r.put("code", "C" + (i % 1000));
    return r;
  }

  /**
   * Without a sub-command: the decoding step (URL, count). The live-tail benchmark's helpers (schema-tail.sh):
   *   relay UPSTREAM PORT_FILE COUNT_FILE   an HTTP relay to the registry that counts its requests per path (rewrites
   *                                         COUNT_FILE on each one); runs until killed
   *   register REGISTRY SUBJECT             registers the 10-field schema; prints its id
   *   produce BOOTSTRAP TOPIC COUNT avro ID | json   COUNT records of the same content, Avro in the wire format or JSON
   *   sse URL COUNT READY_FILE              counts "message" events until COUNT; prints received, decoded (a schema's
   *                                         json), undecoded (a schema's error), seconds from the first to the last
   */
  public static void main(String[] args) throws Exception {
    switch (args[0]) {
      case "relay" -> relay(args[1], Path.of(args[2]), Path.of(args[3]));
      case "register" -> System.out.println(register(args[1], args[2]));
      case "produce" -> produce(args[1], args[2], Long.parseLong(args[3]), args[4].equals("avro"),
          args.length > 5 ? Integer.parseInt(args[5]) : 0);
      case "sse" -> sse(args[1], Long.parseLong(args[2]), Path.of(args[3]));
      default -> decode(args);
    }
  }

  static void decode(String[] args) throws Exception {
    String url = args[0];
    int n = Integer.parseInt(args[1]);
    String subject = "bench-" + System.nanoTime() + "-value";
    int id = register(url, subject);

    Schema schema = new Schema.Parser().parse(SCHEMA);
    byte[][] avro = new byte[n][];
    byte[][] plain = new byte[n][];
    GenericDatumWriter<Object> writer = new GenericDatumWriter<>(schema);
    BinaryEncoder encoder = null;
    for (int i = 0; i < n; i++) {
      GenericData.Record r = record(schema, i);
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      out.write(0);
      out.write(ByteBuffer.allocate(4).putInt(id).array());
      encoder = EncoderFactory.get().binaryEncoder(out, encoder);
      writer.write(r, encoder);
      encoder.flush();
      avro[i] = out.toByteArray();
    }

    // The first decode warms the cache; its JSON is the plain form of every record's content.
    RegistryClient client = new RegistryClient(SchemaRegistry.open(url), null);
    SchemaCodec codec = new SchemaCodec(new SchemaCache(client));
    for (int i = 0; i < n; i++) {
      plain[i] = codec.decode(avro[i]).json().getBytes(StandardCharsets.UTF_8);
    }
    for (int round = 0; round < 3; round++) {
      long t0 = System.nanoTime();
      long sink = 0;
      for (int i = 0; i < n; i++) {
        SchemaDecoding d = codec.decode(avro[i]);
        sink += d.json().length();
      }
      long t1 = System.nanoTime();
      for (int i = 0; i < n; i++) {
        sink += StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
            .decode(ByteBuffer.wrap(plain[i])).length();
      }
      long t2 = System.nanoTime();
      double avroRate = n / ((t1 - t0) / 1e9);
      double plainRate = n / ((t2 - t1) / 1e9);
      System.out.printf("round %d: avro decode %,.0f records/s, plain JSON read %,.0f records/s, ratio %.2f (%d)%n",
          round + 1, avroRate, plainRate, avroRate / plainRate, sink % 10);
    }
  }

  static void relay(String upstream, Path portFile, Path countFile) throws Exception {
    HttpClient http = HttpClient.newHttpClient();
    Map<String, Integer> counts = new TreeMap<>();
    HttpServer server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
    server.createContext("/", exchange -> {
      String path = exchange.getRequestURI().toString();
      synchronized (counts) {
        counts.merge(exchange.getRequestMethod() + " " + path, 1, Integer::sum);
        Files.writeString(countFile, counts.toString() + "\n");
      }
      try {
        HttpResponse<byte[]> answer = http.send(HttpRequest.newBuilder(URI.create(upstream + path))
            .method(exchange.getRequestMethod(), HttpRequest.BodyPublishers.ofByteArray(exchange.getRequestBody().readAllBytes()))
            .header("Content-Type", "application/vnd.schemaregistry.v1+json").build(),
            HttpResponse.BodyHandlers.ofByteArray());
        exchange.sendResponseHeaders(answer.statusCode(), answer.body().length == 0 ? -1 : answer.body().length);
        exchange.getResponseBody().write(answer.body());
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
      exchange.close();
    });
    server.start();
    Files.writeString(portFile, Integer.toString(server.getAddress().getPort()));
    Thread.currentThread().join();
  }

  static int register(String registry, String subject) throws Exception {
    String body = JSON.createObjectNode().put("schema", SCHEMA).toString();
    HttpResponse<String> answer = HttpClient.newHttpClient().send(
        HttpRequest.newBuilder(URI.create(registry + "/subjects/" + subject + "/versions"))
            .header("Content-Type", "application/vnd.schemaregistry.v1+json")
            .POST(HttpRequest.BodyPublishers.ofString(body)).build(), HttpResponse.BodyHandlers.ofString());
    return JSON.readTree(answer.body()).get("id").asInt();
  }

  static void produce(String bootstrap, String topic, long count, boolean avro, int id) throws Exception {
    Schema schema = new Schema.Parser().parse(SCHEMA);
    GenericDatumWriter<Object> writer = new GenericDatumWriter<>(schema);
    BinaryEncoder encoder = null;
    Properties props = new Properties();
    props.put("bootstrap.servers", bootstrap);
    props.put("linger.ms", "5");
    props.put("batch.size", "262144");
    long started = System.nanoTime();
    long bytes = 0;
    try (KafkaProducer<byte[], byte[]> producer = new KafkaProducer<>(props, new ByteArraySerializer(), new ByteArraySerializer())) {
      for (long n = 0; n < count; n++) {
        int i = (int) (n % 1_000_000);
        byte[] value;
        if (avro) {
          GenericData.Record r = record(schema, i);
          ByteArrayOutputStream out = new ByteArrayOutputStream(80);
          out.write(0);
          out.write(ByteBuffer.allocate(4).putInt(id).array());
          encoder = EncoderFactory.get().binaryEncoder(out, encoder);
          writer.write(r, encoder);
          encoder.flush();
          value = out.toByteArray();
        } else {
          // The same content as the decoded Avro record's JSON.
          ObjectNode r = JSON.createObjectNode();
          r.put("id", (long) i).put("name", "item-" + i).put("price", i * 0.25).put("qty", i % 100)
              .put("active", i % 2 == 0).put("at", Instant.ofEpochMilli(1714558530123L + i).toString())
              .put("day", LocalDate.ofEpochDay(19800 + i % 365).toString())
              .put("amount", new BigDecimal(BigInteger.valueOf(123456L + i), 2).toPlainString());
          if (i % 3 == 0) {
            r.putNull("note");
          } else {
            r.put("note", "note " + i);
          }
          r.put("code", "C" + (i % 1000));
          value = r.toString().getBytes(StandardCharsets.UTF_8);
        }
        bytes += value.length;
        producer.send(new ProducerRecord<>(topic, value));
      }
      producer.flush();
    }
    double seconds = (System.nanoTime() - started) / 1e9;
    System.out.printf("producer (%s): %,d records, %.1f B each, in %.2f s%n", avro ? "Avro" : "JSON", count,
        (double) bytes / count, seconds);
  }

  static void sse(String url, long count, Path readyFile) throws Exception {
    HttpClient client = HttpClient.newBuilder().version(HttpClient.Version.HTTP_1_1).build();
    HttpResponse<java.io.InputStream> response = client.send(
        HttpRequest.newBuilder(URI.create(url)).header("Accept", "text/event-stream").build(),
        HttpResponse.BodyHandlers.ofInputStream());
    if (response.statusCode() != 200) {
      throw new IllegalStateException("the stream answered " + response.statusCode());
    }
    long received = 0;
    long decoded = 0;
    long undecoded = 0;
    long first = 0;
    long last = 0;
    boolean ready = false;
    String event = "message";
    try (BufferedReader lines = new BufferedReader(new InputStreamReader(response.body(), StandardCharsets.UTF_8), 1 << 16)) {
      String line;
      while (received < count && (line = lines.readLine()) != null) {
        if (line.startsWith("id:") && !ready) {
          ready = true;
          Files.writeString(readyFile, line.substring(3).trim());
        } else if (line.startsWith("event:")) {
          event = line.substring(6).trim();
        } else if (line.startsWith("data:") && event.equals("message")) {
          last = System.nanoTime();
          if (received++ == 0) {
            first = last;
          }
          int schema = line.indexOf("\"valueSchema\":");
          if (schema >= 0) {
            if (line.indexOf("\"error\":null", schema) >= 0) {
              decoded++;
            } else {
              undecoded++;
            }
          }
        } else if (line.isEmpty()) {
          event = "message";
        }
      }
    }
    System.out.printf("%d %d %d %.3f%n", received, decoded, undecoded, (last - first) / 1e9);
  }
}
