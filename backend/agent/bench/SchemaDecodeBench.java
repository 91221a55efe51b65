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

  public static void main(String[] args) throws Exception {
    String url = args[0];
    int n = Integer.parseInt(args[1]);
    String subject = "bench-" + System.nanoTime() + "-value";
    HttpClient http = HttpClient.newHttpClient();
    String body = "{\"schema\":" + new com.fasterxml.jackson.databind.ObjectMapper().writeValueAsString(SCHEMA) + "}";
    HttpResponse<String> answer = http.send(HttpRequest.newBuilder(URI.create(url + "/subjects/" + subject + "/versions"))
        .header("Content-Type", "application/vnd.schemaregistry.v1+json")
        .POST(HttpRequest.BodyPublishers.ofString(body)).build(), HttpResponse.BodyHandlers.ofString());
    int id = new com.fasterxml.jackson.databind.ObjectMapper().readTree(answer.body()).get("id").asInt();

    Schema schema = new Schema.Parser().parse(SCHEMA);
    byte[][] avro = new byte[n][];
    byte[][] plain = new byte[n][];
    GenericDatumWriter<Object> writer = new GenericDatumWriter<>(schema);
    BinaryEncoder encoder = null;
    for (int i = 0; i < n; i++) {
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
}
