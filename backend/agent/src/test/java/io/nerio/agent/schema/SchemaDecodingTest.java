package io.nerio.agent.schema;

import static io.nerio.agent.schema.TestRegistry.framed;
import static io.nerio.agent.schema.TestRegistry.json;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.google.protobuf.ByteString;
import com.google.protobuf.CodedOutputStream;
import com.google.protobuf.Timestamp;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import java.io.ByteArrayOutputStream;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.time.Instant;
import java.time.LocalDate;
import java.time.temporal.ChronoUnit;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import org.apache.avro.Conversions;
import org.apache.avro.LogicalTypes;
import org.apache.avro.Schema;
import org.apache.avro.generic.GenericData;
import org.apache.avro.generic.GenericDatumWriter;
import org.apache.avro.io.BinaryEncoder;
import org.apache.avro.io.EncoderFactory;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Records written with the Avro and Protobuf libraries, framed in the wire format, decoded through the registry. */
class SchemaDecodingTest {
  static SchemaFixtures f;

  @BeforeAll
  static void registerFixtures() throws Exception {
    f = SchemaFixtures.registered();
  }

  static byte[] avroPayment() throws Exception {
    Schema money = f.payment.getField("total").schema();
    GenericData.Record total = new GenericData.Record(money);
    total.put("currency", "EUR");
    total.put("amount", new Conversions.DecimalConversion().toBytes(new BigDecimal("1234567.05"),
        money.getField("amount").schema(), LogicalTypes.decimal(12, 2)));
    GenericData.Record fee = new GenericData.Record(money);
    fee.put("currency", "EUR");
    fee.put("amount", new Conversions.DecimalConversion().toBytes(new BigDecimal("-0.50"),
        money.getField("amount").schema(), LogicalTypes.decimal(12, 2)));
    Instant at = Instant.parse("2024-05-01T10:15:30.123Z");
    GenericData.Record r = new GenericData.Record(f.payment);
    r.put("id", "0b9e3f5c-8a2d-4a8e-9c39-2f7e5a1d6b10");
    r.put("at", at.toEpochMilli());
    r.put("atMicros", ChronoUnit.MICROS.between(Instant.EPOCH, at.plusNanos(456_000)));
    r.put("day", (int) LocalDate.parse("2024-02-29").toEpochDay());
    r.put("total", total);
    r.put("note", "first");
    r.put("fee", fee);
    r.put("status", new GenericData.EnumSymbol(f.payment.getField("status").schema(), "PAID"));
    r.put("tags", List.of("a", "b"));
    r.put("attrs", Map.of("x", 1L));
    r.put("count", 9_007_199_254_740_993L);
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    BinaryEncoder encoder = EncoderFactory.get().binaryEncoder(out, null);
    new GenericDatumWriter<>(f.payment).write(r, encoder);
    encoder.flush();
    return out.toByteArray();
  }

  /** Order { id, total, at, lines, kind } written field by field with protobuf's own stream writer. */
  static byte[] protoOrder() throws Exception {
    ByteString money = bytes(o -> {
      o.writeString(1, "EUR");
      o.writeInt64(2, 1250);
    });
    ByteString line = bytes(o -> {
      o.writeString(1, "A-1");
      o.writeInt32(2, 3);
    });
    return bytes(o -> {
      o.writeString(1, "o-1");
      o.writeBytes(2, money);
      o.writeMessage(3, Timestamp.newBuilder().setSeconds(1714558530L).setNanos(0).build());
      o.writeBytes(4, line);
      o.writeEnum(5, 1);
    }).toByteArray();
  }

  interface Writer {
    void write(CodedOutputStream out) throws Exception;
  }

  static ByteString bytes(Writer writer) throws Exception {
    ByteString.Output out = ByteString.newOutput();
    CodedOutputStream coded = CodedOutputStream.newInstance(out);
    writer.write(coded);
    coded.flush();
    return out.toByteString();
  }

  @Test
  void avroWithAReferenceShowsLogicalTypesAsReadableText() throws Exception {
    SchemaDecoding d = TestRegistry.codec().decode(framed(f.avroId, avroPayment()));
    assertNull(d.error());
    assertEquals(SchemaFormat.AVRO, d.format());
    assertEquals(f.avroId, d.schemaId());
    assertEquals(f.paymentSubject, d.subject());
    assertEquals(1, d.version());
    assertEquals(json("""
        {"id":"0b9e3f5c-8a2d-4a8e-9c39-2f7e5a1d6b10","at":"2024-05-01T10:15:30.123Z",
         "atMicros":"2024-05-01T10:15:30.123456Z","day":"2024-02-29",
         "total":{"currency":"EUR","amount":"1234567.05"},"note":"first",
         "fee":{"currency":"EUR","amount":"-0.50"},"status":"PAID","tags":["a","b"],"attrs":{"x":1},
         "count":9007199254740993}"""), json(d.json()));
  }

  @Test
  void protobufWithAReferenceAndWellKnownTypesPicksTheIndexedMessage() throws Exception {
    SchemaCodec codec = TestRegistry.codec();
    // [1] = Order, the second top-level message: count 1, index 1, as zig-zag varints.
    SchemaDecoding order = codec.decode(framed(f.protoId, new byte[] {2, 2}, protoOrder()));
    assertNull(order.error());
    assertEquals(SchemaFormat.PROTOBUF, order.format());
    assertEquals(f.orderSubject, order.subject());
    assertEquals(json("""
        {"id":"o-1","total":{"currency":"EUR","units":"1250"},"at":"2024-05-01T10:15:30Z",
         "lines":[{"sku":"A-1","qty":3}],"kind":"RETAIL"}"""), json(order.json()));

    // A single 0 is the first message (Ping); [1, 0] is Order.Line.
    byte[] ping = bytes(o -> o.writeInt32(1, 7)).toByteArray();
    assertEquals(json("{\"n\":7}"), json(codec.decode(framed(f.protoId, new byte[] {0}, ping)).json()));
    byte[] line = bytes(o -> o.writeString(1, "B-2")).toByteArray();
    assertEquals(json("{\"sku\":\"B-2\"}"), json(codec.decode(framed(f.protoId, new byte[] {4, 2, 0}, line)).json()));
  }

  @Test
  void jsonSchemaIsTheJsonAfterTheHeaderAndKeyAndValueMayDiffer() throws Exception {
    SchemaCodec codec = TestRegistry.codec();
    SchemaDecoding value = codec.decode(framed(f.jsonId, "{\"amount\":5}".getBytes(StandardCharsets.UTF_8)));
    assertEquals(SchemaFormat.JSON_SCHEMA, value.format());
    assertEquals("{\"amount\":5}", value.json());
    SchemaDecoding key = codec.decode(framed(f.avroId, avroPayment()));
    assertEquals(SchemaFormat.AVRO, key.format());
    assertNull(key.error());
  }

  /** Every request that reaches the registry passes a counting relay in front of it. */
  @Test
  void eachSchemaIdIsFetchedOnce() throws Exception {
    Map<String, Integer> requests = new java.util.concurrent.ConcurrentHashMap<>();
    java.net.http.HttpClient http = java.net.http.HttpClient.newHttpClient();
    com.sun.net.httpserver.HttpServer relay = com.sun.net.httpserver.HttpServer.create(
        new java.net.InetSocketAddress(java.net.InetAddress.getLoopbackAddress(), 0), 0);
    relay.createContext("/", exchange -> {
      String path = exchange.getRequestURI().toString();
      requests.merge(path, 1, Integer::sum);
      try {
        var answer = http.send(java.net.http.HttpRequest.newBuilder(java.net.URI.create(TestRegistry.url() + path)).build(),
            java.net.http.HttpResponse.BodyHandlers.ofByteArray());
        exchange.sendResponseHeaders(answer.statusCode(), answer.body().length);
        exchange.getResponseBody().write(answer.body());
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
      exchange.close();
    });
    relay.start();
    try {
      SchemaCodec codec = new SchemaCodec(new SchemaCache(
          new RegistryClient(SchemaRegistry.open("http://127.0.0.1:" + relay.getAddress().getPort()), null)));
      byte[] avro = framed(f.avroId, avroPayment());
      byte[] order = framed(f.protoId, new byte[] {2, 2}, protoOrder());
      for (int i = 0; i < 50; i++) {
        assertNull(codec.decode(avro).error());
        assertNull(codec.decode(order).error());
      }
      assertEquals(1, requests.get("/schemas/ids/" + f.avroId));
      assertEquals(1, requests.get("/schemas/ids/" + f.protoId));
      // The schema, where it is registered, and one reference each.
      assertEquals(6, requests.values().stream().mapToInt(Integer::intValue).sum(), requests.toString());
    } finally {
      relay.stop(0);
    }
  }

  @Test
  void bytesWithoutTheHeaderAreNotDecoded() {
    SchemaCodec codec = TestRegistry.codec();
    assertNull(codec.decode("{\"plain\":true}".getBytes(StandardCharsets.UTF_8)));
    assertNull(codec.decode(new byte[] {0, 0, 0}));
    assertNull(codec.decode(null));
  }

  @Test
  void recordsThatCannotBeDecodedSayWhy() throws Exception {
    SchemaCodec codec = TestRegistry.codec();
    byte[] avro = framed(f.avroId, avroPayment());
    byte[] order = framed(f.protoId, new byte[] {2, 2}, protoOrder());
    // Each case: the bytes, and a piece of the sentence that must explain them.
    Object[][] cases = {
        {framed(2_000_000_000, new byte[] {1, 2}), "Schema id 2000000000 is not known to the schema registry."},
        {Arrays.copyOf(avro, avro.length - 3), "The Avro payload is truncated"},
        {framed(f.protoId, new byte[] {2, 10}, protoOrder()), "The message index [5] is out of range"},
        {framed(f.protoId, new byte[] {4, 2, 8}, protoOrder()), "The message index [1, 4] is out of range"},
        {framed(f.protoId, new byte[] {4}, new byte[0]), "The Protobuf payload is truncated or broken"},
        {Arrays.copyOf(order, order.length - 4), "The Protobuf payload is truncated"},
        {framed(f.jsonId, "{\"amount\":".getBytes(StandardCharsets.UTF_8)), "The payload after the header is not JSON"},
    };
    for (Object[] c : cases) {
      SchemaDecoding d = codec.decode((byte[]) c[0]);
      assertNull(d.json(), (String) c[1]);
      assertTrue(d.error() != null && d.error().contains((String) c[1]), c[1] + " <> " + d.error());
    }
  }
}
