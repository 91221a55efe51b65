package io.nerio.agent.schema;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.node.ArrayNode;
import com.fasterxml.jackson.databind.node.JsonNodeFactory;
import com.fasterxml.jackson.databind.node.ObjectNode;
import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.RoundingMode;
import java.nio.ByteBuffer;
import java.time.Instant;
import java.time.LocalDate;
import java.time.LocalDateTime;
import java.time.LocalTime;
import java.time.ZoneOffset;
import java.time.format.DateTimeParseException;
import java.time.temporal.ChronoUnit;
import java.util.ArrayList;
import java.util.Base64;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.UUID;
import org.apache.avro.LogicalType;
import org.apache.avro.LogicalTypes;
import org.apache.avro.Schema;
import org.apache.avro.generic.GenericData;
import org.apache.avro.generic.GenericEnumSymbol;
import org.apache.avro.generic.GenericFixed;
import org.apache.avro.generic.GenericRecord;

/**
 * Avro data and readable JSON, both ways: timestamps as ISO-8601 text, dates and times as their ISO text, decimals
 * as exact decimal text, UUIDs as text, unions as their value, bytes and fixed as base64. Writing accepts those
 * forms (and plain numbers for the logical types) and names the field path of the first value that does not fit.
 */
final class AvroJson {
  private static final JsonNodeFactory NODES = JsonNodeFactory.instance;

  private AvroJson() {}

  /** A mismatch between the user's JSON and the schema, with the path of the value. */
  static final class Mismatch extends RuntimeException {
    Mismatch(String path, String message) {
      super((path.isEmpty() ? "" : path + ": ") + message);
    }
  }

  // --- reading ------------------------------------------------------------------------------------------------

  static JsonNode toJson(Object datum, Schema schema) {
    if (datum == null) {
      return NODES.nullNode();
    }
    LogicalType logical = schema.getLogicalType();
    switch (schema.getType()) {
      case UNION:
        int branch = GenericData.get().resolveUnion(schema, datum);
        return toJson(datum, schema.getTypes().get(branch));
      case RECORD: {
        GenericRecord record = (GenericRecord) datum;
        ObjectNode node = NODES.objectNode();
        for (Schema.Field field : schema.getFields()) {
          node.set(field.name(), toJson(record.get(field.pos()), field.schema()));
        }
        return node;
      }
      case ARRAY: {
        ArrayNode node = NODES.arrayNode();
        for (Object item : (Iterable<?>) datum) {
          node.add(toJson(item, schema.getElementType()));
        }
        return node;
      }
      case MAP: {
        ObjectNode node = NODES.objectNode();
        for (Map.Entry<?, ?> e : ((Map<?, ?>) datum).entrySet()) {
          node.set(e.getKey().toString(), toJson(e.getValue(), schema.getValueType()));
        }
        return node;
      }
      case ENUM:
        return NODES.textNode(((GenericEnumSymbol<?>) datum).toString());
      case STRING:
        return NODES.textNode(datum.toString());
      case BOOLEAN:
        return NODES.booleanNode((Boolean) datum);
      case INT: {
        int v = (Integer) datum;
        if (logical instanceof LogicalTypes.Date) {
          return NODES.textNode(LocalDate.ofEpochDay(v).toString());
        }
        if (logical instanceof LogicalTypes.TimeMillis) {
          return NODES.textNode(LocalTime.ofNanoOfDay(v * 1_000_000L).toString());
        }
        return NODES.numberNode(v);
      }
      case LONG: {
        long v = (Long) datum;
        if (logical instanceof LogicalTypes.TimestampMillis) {
          return NODES.textNode(Instant.ofEpochMilli(v).toString());
        }
        if (logical instanceof LogicalTypes.TimestampMicros) {
          return NODES.textNode(Instant.EPOCH.plus(v, ChronoUnit.MICROS).toString());
        }
        if (logical instanceof LogicalTypes.TimestampNanos) {
          return NODES.textNode(Instant.EPOCH.plus(v, ChronoUnit.NANOS).toString());
        }
        if (logical instanceof LogicalTypes.LocalTimestampMillis) {
          return NODES.textNode(LocalDateTime.ofInstant(Instant.ofEpochMilli(v), ZoneOffset.UTC).toString());
        }
        if (logical instanceof LogicalTypes.LocalTimestampMicros) {
          return NODES.textNode(LocalDateTime.ofInstant(Instant.EPOCH.plus(v, ChronoUnit.MICROS), ZoneOffset.UTC).toString());
        }
        if (logical instanceof LogicalTypes.TimeMicros) {
          return NODES.textNode(LocalTime.ofNanoOfDay(v * 1_000L).toString());
        }
        return NODES.numberNode(v);
      }
      case FLOAT: {
        float v = (Float) datum;
        return Float.isFinite(v) ? NODES.numberNode(v) : NODES.textNode(Float.toString(v));
      }
      case DOUBLE: {
        double v = (Double) datum;
        return Double.isFinite(v) ? NODES.numberNode(v) : NODES.textNode(Double.toString(v));
      }
      case BYTES: {
        ByteBuffer buffer = ((ByteBuffer) datum).duplicate();
        byte[] bytes = new byte[buffer.remaining()];
        buffer.get(bytes);
        return bytesJson(bytes, logical);
      }
      case FIXED: {
        byte[] bytes = ((GenericFixed) datum).bytes();
        if ("uuid".equals(logical == null ? null : logical.getName()) && bytes.length == 16) {
          ByteBuffer b = ByteBuffer.wrap(bytes);
          return NODES.textNode(new UUID(b.getLong(), b.getLong()).toString());
        }
        return bytesJson(bytes, logical);
      }
      case NULL:
      default:
        return NODES.nullNode();
    }
  }

  private static JsonNode bytesJson(byte[] bytes, LogicalType logical) {
    if (logical instanceof LogicalTypes.Decimal decimal) {
      return NODES.textNode(new BigDecimal(new BigInteger(bytes), decimal.getScale()).toPlainString());
    }
    return NODES.textNode(Base64.getEncoder().encodeToString(bytes));
  }

  // --- writing ------------------------------------------------------------------------------------------------

  static Object fromJson(JsonNode node, Schema schema, String path) {
    LogicalType logical = schema.getLogicalType();
    switch (schema.getType()) {
      case UNION: {
        if (node == null || node.isNull()) {
          for (Schema branch : schema.getTypes()) {
            if (branch.getType() == Schema.Type.NULL) {
              return null;
            }
          }
          throw new Mismatch(path, "expected " + describe(schema) + ", got null");
        }
        for (Schema branch : schema.getTypes()) {
          if (branch.getType() == Schema.Type.NULL) {
            continue;
          }
          try {
            return fromJson(node, branch, path);
          } catch (Mismatch tryNext) {
            // the next branch may take it
          }
        }
        throw new Mismatch(path, "expected " + describe(schema) + ", got " + shown(node));
      }
      case RECORD: {
        if (node == null || !node.isObject()) {
          throw new Mismatch(path, "expected an object (" + schema.getName() + "), got " + shown(node));
        }
        GenericData.Record record = new GenericData.Record(schema);
        for (Schema.Field field : schema.getFields()) {
          String fieldPath = path.isEmpty() ? field.name() : path + "." + field.name();
          JsonNode value = node.get(field.name());
          if (value == null && field.hasDefaultValue()) {
            record.put(field.pos(), GenericData.get().deepCopy(field.schema(), GenericData.get().getDefaultValue(field)));
          } else if (value == null && !acceptsNull(field.schema())) {
            throw new Mismatch(fieldPath, "missing; expected " + describe(field.schema()));
          } else {
            record.put(field.pos(), fromJson(value, field.schema(), fieldPath));
          }
        }
        var it = node.fieldNames();
        while (it.hasNext()) {
          String name = it.next();
          if (schema.getField(name) == null) {
            throw new Mismatch(path.isEmpty() ? name : path + "." + name, "not a field of " + schema.getName());
          }
        }
        return record;
      }
      case ARRAY: {
        if (node == null || !node.isArray()) {
          throw new Mismatch(path, "expected an array, got " + shown(node));
        }
        List<Object> items = new ArrayList<>(node.size());
        for (int i = 0; i < node.size(); i++) {
          items.add(fromJson(node.get(i), schema.getElementType(), path + "[" + i + "]"));
        }
        return new GenericData.Array<>(schema, items);
      }
      case MAP: {
        if (node == null || !node.isObject()) {
          throw new Mismatch(path, "expected an object (a map), got " + shown(node));
        }
        Map<String, Object> map = new LinkedHashMap<>();
        node.fields().forEachRemaining(e ->
            map.put(e.getKey(), fromJson(e.getValue(), schema.getValueType(), path + "." + e.getKey())));
        return map;
      }
      case ENUM:
        if (node != null && node.isTextual() && schema.getEnumSymbols().contains(node.asText())) {
          return new GenericData.EnumSymbol(schema, node.asText());
        }
        throw new Mismatch(path, "expected one of " + schema.getEnumSymbols() + ", got " + shown(node));
      case STRING:
        if (node != null && node.isTextual()) {
          if ("uuid".equals(logical == null ? null : logical.getName())) {
            parseOr(path, "a UUID", node, () -> UUID.fromString(node.asText()));
          }
          return node.asText();
        }
        throw new Mismatch(path, "expected a string, got " + shown(node));
      case BOOLEAN:
        if (node != null && node.isBoolean()) {
          return node.booleanValue();
        }
        throw new Mismatch(path, "expected a boolean, got " + shown(node));
      case INT:
        if (logical instanceof LogicalTypes.Date && node != null && node.isTextual()) {
          return (int) parseOr(path, "a date (yyyy-mm-dd)", node, () -> LocalDate.parse(node.asText())).toEpochDay();
        }
        if (logical instanceof LogicalTypes.TimeMillis && node != null && node.isTextual()) {
          return (int) (parseOr(path, "a time (hh:mm:ss)", node, () -> LocalTime.parse(node.asText())).toNanoOfDay() / 1_000_000L);
        }
        if (node != null && node.isIntegralNumber() && node.canConvertToInt()) {
          return node.intValue();
        }
        throw new Mismatch(path, "expected an int, got " + shown(node));
      case LONG:
        if (logical != null && node != null && node.isTextual()) {
          return timeText(logical, node, path);
        }
        if (node != null && node.isIntegralNumber() && node.canConvertToLong()) {
          return node.longValue();
        }
        throw new Mismatch(path, "expected a long, got " + shown(node));
      case FLOAT:
        if (node != null && node.isNumber()) {
          return node.floatValue();
        }
        throw new Mismatch(path, "expected a float, got " + shown(node));
      case DOUBLE:
        if (node != null && node.isNumber()) {
          return node.doubleValue();
        }
        throw new Mismatch(path, "expected a double, got " + shown(node));
      case BYTES:
        return ByteBuffer.wrap(bytesOf(node, logical, path, -1));
      case FIXED:
        if ("uuid".equals(logical == null ? null : logical.getName()) && node != null && node.isTextual()) {
          UUID uuid = parseOr(path, "a UUID", node, () -> UUID.fromString(node.asText()));
          ByteBuffer b = ByteBuffer.allocate(16).putLong(uuid.getMostSignificantBits()).putLong(uuid.getLeastSignificantBits());
          return new GenericData.Fixed(schema, b.array());
        }
        return new GenericData.Fixed(schema, bytesOf(node, logical, path, schema.getFixedSize()));
      case NULL:
        if (node == null || node.isNull()) {
          return null;
        }
        throw new Mismatch(path, "expected null, got " + shown(node));
      default:
        throw new Mismatch(path, "the type " + schema.getType() + " is not supported");
    }
  }

  private static long timeText(LogicalType logical, JsonNode node, String path) {
    String text = node.asText();
    if (logical instanceof LogicalTypes.TimestampMillis) {
      return parseOr(path, "an ISO-8601 timestamp", node, () -> Instant.parse(text)).toEpochMilli();
    }
    if (logical instanceof LogicalTypes.TimestampMicros) {
      return ChronoUnit.MICROS.between(Instant.EPOCH, parseOr(path, "an ISO-8601 timestamp", node, () -> Instant.parse(text)));
    }
    if (logical instanceof LogicalTypes.TimestampNanos) {
      return ChronoUnit.NANOS.between(Instant.EPOCH, parseOr(path, "an ISO-8601 timestamp", node, () -> Instant.parse(text)));
    }
    if (logical instanceof LogicalTypes.LocalTimestampMillis) {
      return parseOr(path, "a local date-time", node, () -> LocalDateTime.parse(text)).toInstant(ZoneOffset.UTC).toEpochMilli();
    }
    if (logical instanceof LogicalTypes.LocalTimestampMicros) {
      return ChronoUnit.MICROS.between(Instant.EPOCH,
          parseOr(path, "a local date-time", node, () -> LocalDateTime.parse(text)).toInstant(ZoneOffset.UTC));
    }
    if (logical instanceof LogicalTypes.TimeMicros) {
      return parseOr(path, "a time (hh:mm:ss)", node, () -> LocalTime.parse(text)).toNanoOfDay() / 1_000L;
    }
    throw new Mismatch(path, "expected a long, got " + shown(node));
  }

  private static byte[] bytesOf(JsonNode node, LogicalType logical, String path, int fixedSize) {
    byte[] bytes;
    if (logical instanceof LogicalTypes.Decimal decimal && node != null && (node.isNumber() || node.isTextual())) {
      BigDecimal value = node.isNumber() ? node.decimalValue()
          : parseOr(path, "a decimal number", node, () -> new BigDecimal(node.asText()));
      BigDecimal scaled;
      try {
        scaled = value.setScale(decimal.getScale(), RoundingMode.UNNECESSARY);
      } catch (ArithmeticException e) {
        throw new Mismatch(path, "expected a decimal with at most " + decimal.getScale() + " digits after the point, got "
            + shown(node));
      }
      if (scaled.precision() > decimal.getPrecision()) {
        throw new Mismatch(path, "expected a decimal of at most " + decimal.getPrecision() + " digits, got " + shown(node));
      }
      bytes = scaled.unscaledValue().toByteArray();
      if (fixedSize > 0) {
        byte[] padded = new byte[fixedSize];
        byte fill = (byte) (bytes[0] < 0 ? 0xff : 0);
        java.util.Arrays.fill(padded, 0, fixedSize - bytes.length, fill);
        System.arraycopy(bytes, 0, padded, fixedSize - bytes.length, bytes.length);
        return padded;
      }
      return bytes;
    }
    if (node == null || !node.isTextual()) {
      throw new Mismatch(path, "expected base64 text, got " + shown(node));
    }
    bytes = parseOr(path, "base64 text", node, () -> Base64.getDecoder().decode(node.asText()));
    if (fixedSize >= 0 && bytes.length != fixedSize) {
      throw new Mismatch(path, "expected " + fixedSize + " bytes, got " + bytes.length);
    }
    return bytes;
  }

  private static <T> T parseOr(String path, String expected, JsonNode node, java.util.function.Supplier<T> parse) {
    try {
      return parse.get();
    } catch (DateTimeParseException | IllegalArgumentException e) {
      throw new Mismatch(path, "expected " + expected + ", got " + shown(node));
    }
  }

  private static boolean acceptsNull(Schema schema) {
    return schema.getType() == Schema.Type.NULL
        || schema.getType() == Schema.Type.UNION && schema.getTypes().stream().anyMatch(s -> s.getType() == Schema.Type.NULL);
  }

  private static String describe(Schema schema) {
    if (schema.getType() == Schema.Type.UNION) {
      return String.join(" or ", schema.getTypes().stream().map(AvroJson::describe).toList());
    }
    if (schema.getLogicalType() != null) {
      return "a " + schema.getLogicalType().getName();
    }
    String name = schema.getType().getName();
    return switch (schema.getType()) {
      case INT, ARRAY, ENUM -> "an " + name;
      case RECORD -> "an object (" + schema.getName() + ")";
      case NULL -> "null";
      default -> "a " + name;
    };
  }

  /** The value as the user wrote it, cut short. */
  static String shown(JsonNode node) {
    if (node == null) {
      return "nothing";
    }
    String text = node.toString();
    return text.length() > 60 ? text.substring(0, 57) + "..." : text;
  }
}
