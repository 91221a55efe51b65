package io.nerio.agent.schema;

import static io.nerio.agent.schema.TestRegistry.register;
import static io.nerio.agent.schema.TestRegistry.subject;

import org.apache.avro.Schema;

/** The schemas the decoding and encoding tests share, registered once per run through the registry's REST API. */
final class SchemaFixtures {
  static final String MONEY_AVRO = """
      {"type":"record","name":"Money","namespace":"com.acme","fields":[
        {"name":"currency","type":"string"},
        {"name":"amount","type":{"type":"bytes","logicalType":"decimal","precision":12,"scale":2}}]}""";
  static final String PAYMENT_AVRO = """
      {"type":"record","name":"Payment","namespace":"com.acme","fields":[
        {"name":"id","type":{"type":"string","logicalType":"uuid"}},
        {"name":"at","type":{"type":"long","logicalType":"timestamp-millis"}},
        {"name":"atMicros","type":{"type":"long","logicalType":"timestamp-micros"}},
        {"name":"day","type":{"type":"int","logicalType":"date"}},
        {"name":"total","type":"com.acme.Money"},
        {"name":"note","type":["null","string"],"default":null},
        {"name":"fee","type":["null","com.acme.Money"],"default":null},
        {"name":"status","type":{"type":"enum","name":"Status","symbols":["NEW","PAID"]}},
        {"name":"tags","type":{"type":"array","items":"string"}},
        {"name":"attrs","type":{"type":"map","values":"long"}},
        {"name":"count","type":"long"}]}""";

  static final String MONEY_PROTO = "syntax = \"proto3\"; package com.acme.common; "
      + "message Money { string currency = 1; int64 units = 2; }";
  static final String ORDER_PROTO = """
      syntax = "proto3";
      package com.acme.orders;

      import "common.proto";
      import "google/protobuf/timestamp.proto";

      message Ping {
        int32 n = 1;
      }

      enum Kind {
        KIND_UNSPECIFIED = 0;
        RETAIL = 1;
      }

      message Order {
        string id = 1;
        com.acme.common.Money total = 2;
        google.protobuf.Timestamp at = 3;
        message Line {
          string sku = 1;
          int32 qty = 2;
        }
        repeated Line lines = 4;
        Kind kind = 5;
      }
      """;

  static final String AMOUNT_JSON_SCHEMA = """
      {"type":"object","properties":{"amount":{"type":"integer"},"label":{"type":"string"}},"required":["amount"]}""";

  final int avroId;
  final int protoId;
  final int jsonId;
  final String paymentSubject;
  final String orderSubject;
  final String jsonSubject;
  final Schema payment;

  private static SchemaFixtures registered;

  static synchronized SchemaFixtures registered() throws Exception {
    if (registered == null) {
      registered = new SchemaFixtures();
    }
    return registered;
  }

  private SchemaFixtures() throws Exception {
    String money = subject("money-avro");
    register(money, null, MONEY_AVRO);
    paymentSubject = subject("payments-value");
    avroId = register(paymentSubject, null, PAYMENT_AVRO, "com.acme.Money", money, 1);
    Schema.Parser parser = new Schema.Parser();
    parser.parse(MONEY_AVRO);
    payment = parser.parse(PAYMENT_AVRO);

    String common = subject("common-proto");
    register(common, "PROTOBUF", MONEY_PROTO);
    orderSubject = subject("orders-value");
    protoId = register(orderSubject, "PROTOBUF", ORDER_PROTO, "common.proto", common, 1);

    jsonSubject = subject("amounts-value");
    jsonId = register(jsonSubject, "JSON", AMOUNT_JSON_SCHEMA);
  }
}
