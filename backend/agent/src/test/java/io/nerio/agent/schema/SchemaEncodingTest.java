package io.nerio.agent.schema;

import static io.nerio.agent.schema.TestRegistry.json;
import static io.nerio.agent.schema.TestRegistry.subject;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.core.Problem;
import io.nerio.agent.schema.SchemaCodec.EncodeRequest;
import java.math.BigDecimal;
import java.nio.ByteBuffer;
import java.util.Arrays;
import org.apache.avro.Conversions;
import org.apache.avro.LogicalTypes;
import org.apache.avro.Schema;
import org.apache.avro.generic.GenericDatumReader;
import org.apache.avro.generic.GenericRecord;
import org.apache.avro.io.DecoderFactory;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** JSON typed by a user, checked against a registered schema and written in the wire format. */
class SchemaEncodingTest {
  static final String PAYMENT = """
      {"id":"0b9e3f5c-8a2d-4a8e-9c39-2f7e5a1d6b10","at":"2024-05-01T10:15:30.123Z",
       "atMicros":"2024-05-01T10:15:30.123456Z","day":"2024-02-29",
       "total":{"currency":"EUR","amount":"1234567.05"},"note":"first",
       "fee":{"currency":"EUR","amount":"-0.50"},"status":"PAID","tags":["a","b"],"attrs":{"x":1},
       "count":9007199254740993}""";

  static SchemaFixtures f;

  @BeforeAll
  static void registerFixtures() throws Exception {
    f = SchemaFixtures.registered();
  }

  @Test
  void avroRoundTripReadsBackWithTheAvroLibrary() throws Exception {
    SchemaCodec codec = TestRegistry.codec();
    byte[] bytes = codec.encode(new EncodeRequest(SchemaFormat.AVRO, f.paymentSubject, null, null, PAYMENT));
    assertEquals(0, bytes[0]);
    assertEquals(f.avroId, ByteBuffer.wrap(bytes, 1, 4).getInt());

    GenericRecord read = (GenericRecord) new GenericDatumReader<>(f.payment)
        .read(null, DecoderFactory.get().binaryDecoder(bytes, 5, bytes.length - 5, null));
    assertEquals(1714558530123L, read.get("at"));
    assertEquals(9007199254740993L, read.get("count"));
    Schema amount = f.payment.getField("total").schema().getField("amount").schema();
    assertEquals(new BigDecimal("1234567.05"), new Conversions.DecimalConversion()
        .fromBytes((ByteBuffer) ((GenericRecord) read.get("total")).get("amount"), amount, LogicalTypes.decimal(12, 2)));

    assertEquals(json(PAYMENT), json(codec.decode(bytes).json()));
  }

  @Test
  void protobufRoundTripWritesTheChosenMessageAndItsIndexes() throws Exception {
    SchemaCodec codec = TestRegistry.codec();
    String order = """
        {"id":"o-1","total":{"currency":"EUR","units":"1250"},"at":"2024-05-01T10:15:30Z",
         "lines":[{"sku":"A-1","qty":3}],"kind":"RETAIL"}""";
    byte[] bytes = codec.encode(new EncodeRequest(SchemaFormat.PROTOBUF, f.orderSubject, 1, "com.acme.orders.Order", order));
    assertEquals(f.protoId, ByteBuffer.wrap(bytes, 1, 4).getInt());
    assertArrayEquals(new byte[] {2, 2}, Arrays.copyOfRange(bytes, 5, 7));
    assertEquals(json(order), json(codec.decode(bytes).json()));

    byte[] first = codec.encode(new EncodeRequest(SchemaFormat.PROTOBUF, f.orderSubject, null, null, "{\"n\":4}"));
    assertEquals(0, first[5]);
    assertEquals(json("{\"n\":4}"), json(codec.decode(first).json()));

    byte[] nested = codec.encode(new EncodeRequest(SchemaFormat.PROTOBUF, f.orderSubject, null, "com.acme.orders.Order.Line",
        "{\"sku\":\"Z\"}"));
    assertArrayEquals(new byte[] {4, 2, 0}, Arrays.copyOfRange(nested, 5, 8));
    assertEquals(json("{\"sku\":\"Z\"}"), json(codec.decode(nested).json()));
  }

  @Test
  void jsonSchemaRoundTrip() throws Exception {
    SchemaCodec codec = TestRegistry.codec();
    byte[] bytes = codec.encode(new EncodeRequest(SchemaFormat.JSON_SCHEMA, f.jsonSubject, null, null, "{ \"amount\": 12 }"));
    assertEquals(json("{\"amount\":12}"), json(codec.decode(bytes).json()));
  }

  @Test
  void jsonThatDoesNotFitIsRefusedWithTheFieldPath() {
    String base = PAYMENT.replace("\"count\":9007199254740993", "\"count\":%s");
    // format, subject, message, JSON, the sentence
    Object[][] cases = {
        {SchemaFormat.AVRO, f.paymentSubject, null, base.formatted("\"12.5\""), "count: expected a long, got \"12.5\""},
        {SchemaFormat.AVRO, f.paymentSubject, null, base.formatted("12.5"), "count: expected a long, got 12.5"},
        {SchemaFormat.AVRO, f.paymentSubject, null, PAYMENT.replace("\"1234567.05\"", "\"1.234\""),
            "total.amount: expected a decimal with at most 2 digits after the point, got \"1.234\""},
        {SchemaFormat.AVRO, f.paymentSubject, null, PAYMENT.replace("[\"a\",\"b\"]", "[\"a\",3]"),
            "tags[1]: expected a string, got 3"},
        {SchemaFormat.AVRO, f.paymentSubject, null, PAYMENT.replace("\"PAID\"", "\"LOST\""),
            "status: expected one of [NEW, PAID], got \"LOST\""},
        {SchemaFormat.AVRO, f.paymentSubject, null, PAYMENT.replace("\"day\":\"2024-02-29\"", "\"day\":\"29/02/2024\""),
            "day: expected a date (yyyy-mm-dd), got \"29/02/2024\""},
        {SchemaFormat.AVRO, f.paymentSubject, null, PAYMENT.replace("\"currency\":\"EUR\",\"amount\":\"1234567.05\"", "\"currency\":\"EUR\""),
            "total.amount: missing; expected a decimal"},
        {SchemaFormat.PROTOBUF, f.orderSubject, "com.acme.orders.Order", "{\"total\":{\"units\":\"abc\"}}",
            "total.units: expected an int64, got \"abc\""},
        {SchemaFormat.PROTOBUF, f.orderSubject, "com.acme.orders.Order", "{\"lines\":[{\"sku\":\"a\"},{\"qty\":\"x\"}]}",
            "lines[1].qty: expected an int32, got \"x\""},
        {SchemaFormat.PROTOBUF, f.orderSubject, "com.acme.orders.Order", "{\"colour\":1}", "colour: not a field of Order"},
        {SchemaFormat.PROTOBUF, f.orderSubject, "com.acme.orders.Nope", "{}", "The schema declares no message com.acme.orders.Nope"},
        {SchemaFormat.JSON_SCHEMA, f.jsonSubject, null, "{\"amount\":\"12.5\"}", "amount: string found, integer expected"},
        {SchemaFormat.JSON_SCHEMA, f.jsonSubject, null, "{\"amount\":", "The value is not valid JSON"},
        {SchemaFormat.AVRO, f.jsonSubject, null, "{\"amount\":1}",
            "Version 1 of the subject " + f.jsonSubject + " holds a JSON Schema schema, not Avro."},
    };
    SchemaCodec codec = TestRegistry.codec();
    for (Object[] c : cases) {
      Problem e = assertThrows(Problem.class, () -> codec.encode(
          new EncodeRequest((SchemaFormat) c[0], (String) c[1], null, (String) c[2], (String) c[3])), (String) c[4]);
      assertEquals(400, e.status(), e.getMessage());
      assertTrue(e.getMessage().startsWith((String) c[4]), "expected <" + c[4] + "> at the start of <" + e.getMessage() + ">");
    }
  }

  @Test
  void onlyRegisteredSchemasAreUsed() {
    Problem e = assertThrows(Problem.class, () -> TestRegistry.codec().encode(
        new EncodeRequest(SchemaFormat.AVRO, subject("nobody-value"), null, null, "{}")));
    assertEquals(404, e.status());
    assertTrue(e.getMessage().startsWith("The schema registry refused: "), e.getMessage());
  }
}
