package io.nerio.agent.schema;

import com.fasterxml.jackson.core.JsonProcessingException;
import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.node.JsonNodeFactory;
import com.fasterxml.jackson.databind.node.ObjectNode;
import com.google.protobuf.Descriptors.Descriptor;
import com.google.protobuf.Descriptors.FieldDescriptor;
import com.google.protobuf.DynamicMessage;
import com.google.protobuf.InvalidProtocolBufferException;
import com.google.protobuf.util.JsonFormat;
import com.networknt.schema.Error;
import io.nerio.agent.core.Problem;
import io.nerio.agent.schema.RegistryTypes.SubjectVersion;
import java.io.ByteArrayOutputStream;
import java.io.EOFException;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import org.apache.avro.AvroRuntimeException;
import org.apache.avro.generic.GenericDatumWriter;
import org.apache.avro.io.BinaryDecoder;
import org.apache.avro.io.BinaryEncoder;
import org.apache.avro.io.DecoderFactory;
import org.apache.avro.io.EncoderFactory;

/**
 * Reads and writes one cluster's records in the registry wire format: {@link #decode} turns a key's or value's
 * bytes into JSON and never throws for a bad record; {@link #encode} checks the user's JSON against a registered
 * schema and writes the bytes to produce.
 */
public final class SchemaCodec {
  private static final ObjectMapper JSON = new ObjectMapper();
  private static final JsonFormat.Printer PROTO_PRINTER =
      JsonFormat.printer().preservingProtoFieldNames().omittingInsignificantWhitespace();
  private static final JsonFormat.Parser PROTO_PARSER = JsonFormat.parser();

  private final SchemaCache cache;

  public SchemaCodec(SchemaCache cache) {
    this.cache = cache;
  }

  /** The registry client the schemas are fetched with. */
  public RegistryClient client() {
    return cache.client();
  }

  /** What to write: the schema by subject and version (null: the latest) and, for Protobuf, the message. */
  public record EncodeRequest(SchemaFormat format, String subject, Integer version, String message, String json) {}

  /** The decoded form of bytes that carry the wire-format header, or null when they do not carry it. */
  public SchemaDecoding decode(byte[] bytes) {
    if (!WireFormat.hasHeader(bytes)) {
      return null;
    }
    int id = WireFormat.schemaId(bytes);
    SchemaCache.Entry entry;
    try {
      entry = cache.byId(id);
    } catch (Problem e) {
      String why = e.status() == 404
          ? "Schema id " + id + " is not known to the schema registry."
          : e.status() == 422 ? e.getMessage() : "The schema registry could not be used: " + e.getMessage();
      return SchemaDecoding.failed(null, id, null, null, why);
    }
    SchemaFormat format = entry.schema().format();
    try {
      ParsedSchema schema = entry.schema();
      String json = schema instanceof ParsedSchema.Avro avro ? avro(avro, bytes)
          : schema instanceof ParsedSchema.Protobuf proto ? protobuf(proto, bytes, id)
          : jsonPayload(bytes);
      return new SchemaDecoding(format, id, entry.subject(), entry.version(), json, null);
    } catch (Unreadable e) {
      return SchemaDecoding.failed(format, id, entry.subject(), entry.version(), e.getMessage());
    } catch (RuntimeException e) {
      return SchemaDecoding.failed(format, id, entry.subject(), entry.version(), "The " + SchemaParser.label(format)
          + " payload could not be read: " + SchemaParser.firstLine(e.getMessage()) + ".");
    }
  }

  /** The bytes to produce; a {@link Problem} (400 for JSON that does not fit) otherwise. */
  public byte[] encode(EncodeRequest request) {
    if (request.format() == null) {
      throw Problem.badRequest("A schema format is needed: AVRO, PROTOBUF or JSON_SCHEMA.");
    }
    String version = request.version() == null ? "latest" : Integer.toString(request.version());
    SubjectVersion registered = cache.client().version(request.subject(), version);
    SchemaCache.Entry entry = cache.byId(registered.id());
    SchemaFormat actual = entry.schema().format();
    if (actual != request.format()) {
      throw Problem.badRequest("Version " + registered.version() + " of the subject " + request.subject()
          + " holds a " + SchemaParser.label(actual) + " schema, not " + SchemaParser.label(request.format()) + ".");
    }
    JsonNode node;
    try {
      node = JSON.readTree(request.json() == null ? "" : request.json());
    } catch (JsonProcessingException e) {
      throw Problem.badRequest("The value is not valid JSON: " + e.getOriginalMessage() + ".");
    }
    if (node == null || node.isMissingNode()) {
      throw Problem.badRequest("The value is empty; a schema format needs JSON.");
    }
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    out.writeBytes(WireFormat.header(registered.id()));
    ParsedSchema schema = entry.schema();
    if (schema instanceof ParsedSchema.Avro avro) {
      writeAvro(avro, node, out);
    } else if (schema instanceof ParsedSchema.Protobuf proto) {
      writeProtobuf(proto, request.message(), node, out);
    } else {
      writeJson((ParsedSchema.Json) schema, node, out);
    }
    return out.toByteArray();
  }

  // --- decoding -------------------------------------------------------------------------------------------------

  /** A record that cannot be read, with the sentence that says why. */
  private static final class Unreadable extends RuntimeException {
    Unreadable(String message) {
      super(message);
    }
  }

  private static String avro(ParsedSchema.Avro avro, byte[] bytes) {
    BinaryDecoder decoder = DecoderFactory.get().binaryDecoder(bytes, WireFormat.HEADER, bytes.length - WireFormat.HEADER, null);
    Object datum;
    try {
      datum = avro.reader().read(null, decoder);
    } catch (EOFException e) {
      throw new Unreadable("The Avro payload is truncated: it ends before the record does.");
    } catch (IOException | AvroRuntimeException | IndexOutOfBoundsException | NegativeArraySizeException e) {
      throw new Unreadable("The Avro payload does not match its schema: " + SchemaParser.firstLine(e.getMessage()) + ".");
    }
    return AvroJson.toJson(datum, avro.schema()).toString();
  }

  private static String protobuf(ParsedSchema.Protobuf proto, byte[] bytes, int id) {
    ByteBuffer in = ByteBuffer.wrap(bytes, WireFormat.HEADER, bytes.length - WireFormat.HEADER);
    int[] indexes;
    try {
      indexes = WireFormat.readIndexes(in);
    } catch (IllegalArgumentException e) {
      throw new Unreadable("The Protobuf payload is truncated or broken: " + e.getMessage() + ".");
    }
    Descriptor message = proto.message(indexes);
    if (message == null) {
      throw new Unreadable("The message index " + Arrays.toString(indexes) + " is out of range for schema id " + id + ".");
    }
    try {
      return PROTO_PRINTER.print(DynamicMessage.parseFrom(message, com.google.protobuf.CodedInputStream.newInstance(in)));
    } catch (IOException e) {
      throw new Unreadable("The Protobuf payload is truncated or does not match " + message.getFullName() + ": "
          + SchemaParser.firstLine(e.getMessage()) + ".");
    }
  }

  private static String jsonPayload(byte[] bytes) {
    String text = new String(bytes, WireFormat.HEADER, bytes.length - WireFormat.HEADER, StandardCharsets.UTF_8);
    try {
      JSON.readTree(text);
    } catch (JsonProcessingException e) {
      throw new Unreadable("The payload after the header is not JSON: " + e.getOriginalMessage() + ".");
    }
    return text;
  }

  // --- encoding -------------------------------------------------------------------------------------------------

  private static void writeAvro(ParsedSchema.Avro avro, JsonNode node, ByteArrayOutputStream out) {
    Object datum;
    try {
      datum = AvroJson.fromJson(node, avro.schema(), "");
    } catch (AvroJson.Mismatch e) {
      throw Problem.badRequest(e.getMessage());
    }
    BinaryEncoder encoder = EncoderFactory.get().binaryEncoder(out, null);
    try {
      new GenericDatumWriter<>(avro.schema()).write(datum, encoder);
      encoder.flush();
    } catch (IOException | AvroRuntimeException e) {
      throw Problem.badRequest("The value does not fit the Avro schema: " + SchemaParser.firstLine(e.getMessage()) + ".");
    }
  }

  private static void writeProtobuf(ParsedSchema.Protobuf proto, String messageName, JsonNode node,
      ByteArrayOutputStream out) {
    String name = messageName == null || messageName.isBlank() ? proto.messageNames().get(0) : messageName.strip();
    int[] indexes = proto.indexes(name);
    Descriptor message = indexes == null ? null : proto.message(indexes);
    if (message == null) {
      throw Problem.badRequest("The schema declares no message " + name + "; its messages are "
          + String.join(", ", proto.messageNames()) + ".");
    }
    DynamicMessage.Builder builder = DynamicMessage.newBuilder(message);
    try {
      PROTO_PARSER.merge(node.toString(), builder);
    } catch (InvalidProtocolBufferException | RuntimeException e) {
      throw Problem.badRequest(protobufMismatch(message, node, ""));
    }
    WireFormat.writeIndexes(out, indexes);
    out.writeBytes(builder.build().toByteArray());
  }

  /** The first field that the JSON parser refuses, with its path, found by parsing one field at a time. */
  private static String protobufMismatch(Descriptor message, JsonNode node, String path) {
    if (!node.isObject()) {
      return at(path, "expected an object (" + message.getName() + "), got " + AvroJson.shown(node));
    }
    Iterator<Map.Entry<String, JsonNode>> fields = node.fields();
    while (fields.hasNext()) {
      Map.Entry<String, JsonNode> e = fields.next();
      String fieldPath = path.isEmpty() ? e.getKey() : path + "." + e.getKey();
      FieldDescriptor field = message.findFieldByName(e.getKey());
      if (field == null) {
        field = message.getFields().stream().filter(f -> f.getJsonName().equals(e.getKey())).findFirst().orElse(null);
      }
      if (field == null) {
        return at(fieldPath, "not a field of " + message.getName());
      }
      if (parses(message, e.getKey(), e.getValue())) {
        continue;
      }
      JsonNode value = e.getValue();
      boolean nested = field.getJavaType() == FieldDescriptor.JavaType.MESSAGE && !field.isMapField()
          && !field.getMessageType().getFile().getPackage().equals("google.protobuf");
      if (field.isRepeated() && !field.isMapField() && value.isArray()) {
        for (int i = 0; i < value.size(); i++) {
          JsonNode item = value.get(i);
          if (!parses(message, e.getKey(), JsonNodeFactory.instance.arrayNode().add(item))) {
            return nested ? protobufMismatch(field.getMessageType(), item, fieldPath + "[" + i + "]")
                : at(fieldPath + "[" + i + "]", expected(field) + ", got " + AvroJson.shown(item));
          }
        }
      }
      if (nested && !field.isRepeated() && value.isObject()) {
        return protobufMismatch(field.getMessageType(), value, fieldPath);
      }
      return at(fieldPath, expected(field) + ", got " + AvroJson.shown(value));
    }
    return at(path, "does not fit " + message.getFullName());
  }

  private static boolean parses(Descriptor message, String name, JsonNode value) {
    ObjectNode single = JsonNodeFactory.instance.objectNode();
    single.set(name, value);
    try {
      PROTO_PARSER.merge(single.toString(), DynamicMessage.newBuilder(message));
      return true;
    } catch (InvalidProtocolBufferException | RuntimeException e) {
      return false;
    }
  }

  private static String expected(FieldDescriptor field) {
    String type = switch (field.getType()) {
      case MESSAGE -> field.isMapField() ? "a map" : "a " + field.getMessageType().getFullName();
      case ENUM -> "one of " + field.getEnumType().getValues().stream().map(v -> v.getName()).toList();
      case BYTES -> "base64 text";
      default -> {
        String n = field.getType().name().toLowerCase(java.util.Locale.ROOT);
        yield ("aeiou".indexOf(n.charAt(0)) >= 0 ? "an " : "a ") + n;
      }
    };
    return "expected " + (field.isRepeated() && !field.isMapField() ? "a list of " + type.replaceFirst("^an? ", "") : type);
  }

  private static void writeJson(ParsedSchema.Json json, JsonNode node, ByteArrayOutputStream out) {
    List<Error> errors = json.validator().validate(node);
    if (!errors.isEmpty()) {
      Error first = errors.get(0);
      String pointer = first.getInstanceLocation() == null ? "" : first.getInstanceLocation().toString();
      String message = first.getMessage();
      if (message.startsWith(pointer + ": ")) {
        message = message.substring(pointer.length() + 2);
      }
      String where = dotted(pointer);
      throw Problem.badRequest(at(where, message));
    }
    out.writeBytes(node.toString().getBytes(StandardCharsets.UTF_8));
  }

  /** A JSON pointer ("/lines/1/sku") as the paths of the other formats write it ("lines[1].sku"). */
  private static String dotted(String pointer) {
    StringBuilder path = new StringBuilder();
    for (String part : pointer.replaceFirst("^\\$", "").split("/")) {
      if (part.isEmpty()) {
        continue;
      }
      String name = part.replace("~1", "/").replace("~0", "~");
      if (name.chars().allMatch(Character::isDigit)) {
        path.append('[').append(name).append(']');
      } else {
        path.append(path.length() == 0 ? "" : ".").append(name);
      }
    }
    return path.toString();
  }

  private static String at(String path, String message) {
    return path.isEmpty() ? message : path + ": " + message;
  }
}
