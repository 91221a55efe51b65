package io.nerio.agent.schema;

import com.google.protobuf.Descriptors.Descriptor;
import com.google.protobuf.Descriptors.FileDescriptor;
import com.networknt.schema.SchemaRegistry;
import com.networknt.schema.SpecificationVersion;
import com.squareup.wire.schema.Location;
import com.squareup.wire.schema.internal.parser.MessageElement;
import com.squareup.wire.schema.internal.parser.ProtoFileElement;
import com.squareup.wire.schema.internal.parser.ProtoParser;
import io.apicurio.registry.utils.protobuf.schema.FileDescriptorUtils;
import io.nerio.agent.core.Problem;
import io.nerio.agent.schema.RegistryTypes.Reference;
import io.nerio.agent.schema.RegistryTypes.SubjectVersion;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/** Turns registry schema text into a {@link ParsedSchema}, fetching its references (and theirs) from the registry. */
final class SchemaParser {
  /** Google's well-known types and the common protos, by the import path a .proto uses for them. */
  private static final class WellKnown {
    static final Map<String, ProtoFileElement> FILES = load();

    private static Map<String, ProtoFileElement> load() {
      Map<String, ProtoFileElement> files = new HashMap<>();
      for (FileDescriptor f : FileDescriptorUtils.baseDependencies()) {
        files.put(f.getName(), FileDescriptorUtils.fileDescriptorToProtoFile(f.toProto()));
      }
      return Map.copyOf(files);
    }
  }

  /** A bound on reference chains, against cycles. */
  private static final int MAX_REFERENCES = 200;

  private final RegistryClient client;

  SchemaParser(RegistryClient client) {
    this.client = client;
  }

  ParsedSchema parse(String schemaType, String text, List<Reference> references) {
    SchemaFormat format = SchemaFormat.of(schemaType);
    if (format == null) {
      throw new Problem(422, "The schema type " + schemaType + " is not one Nerio reads.", "Unknown schema type");
    }
    // Every referenced text, dependencies before the schemas that use them, by the name they are imported under.
    Map<String, String> resolved = new LinkedHashMap<>();
    for (Reference r : references) {
      resolve(r, resolved);
    }
    try {
      return switch (format) {
        case AVRO -> avro(text, resolved);
        case PROTOBUF -> protobuf(text, resolved);
        case JSON_SCHEMA -> json(text, resolved);
      };
    } catch (Problem e) {
      throw e;
    } catch (RuntimeException | LinkageError e) {
      throw new Problem(422, "The " + label(format) + " schema could not be parsed: "
          + firstLine(e.getMessage()) + ".", "Invalid schema");
    }
  }

  private void resolve(Reference ref, Map<String, String> resolved) {
    if (resolved.containsKey(ref.name())) {
      return;
    }
    if (resolved.size() >= MAX_REFERENCES) {
      throw new Problem(422, "The schema has more than " + MAX_REFERENCES + " references.", "Invalid schema");
    }
    resolved.put(ref.name(), null); // marks it in progress, so that a cycle ends
    SubjectVersion version = client.version(ref.subject(), Integer.toString(ref.version()));
    for (Reference inner : version.references()) {
      resolve(inner, resolved);
    }
    resolved.remove(ref.name());
    resolved.put(ref.name(), version.schema());
  }

  private static ParsedSchema avro(String text, Map<String, String> references) {
    org.apache.avro.Schema.Parser parser = new org.apache.avro.Schema.Parser();
    for (String dependency : references.values()) {
      parser.parse(dependency);
    }
    return new ParsedSchema.Avro(parser.parse(text));
  }

  private static ParsedSchema protobuf(String text, Map<String, String> references) {
    Map<String, ProtoFileElement> files = new HashMap<>(WellKnown.FILES);
    references.forEach((name, dependency) -> files.put(name, ProtoParser.Companion.parse(Location.get(name), dependency)));
    ProtoFileElement file = ProtoParser.Companion.parse(Location.get("schema.proto"), text);
    MessageElement first = file.getTypes().stream()
        .filter(MessageElement.class::isInstance).map(MessageElement.class::cast).findFirst()
        .orElseThrow(() -> new IllegalArgumentException("it declares no message"));
    Descriptor descriptor = FileDescriptorUtils.toDescriptor(first.getName(), file, files);
    return new ParsedSchema.Protobuf(file, descriptor.getFile());
  }

  private static ParsedSchema json(String text, Map<String, String> references) {
    // Referenced schemas are found by the name they are referenced under; nothing is fetched from the network.
    SchemaRegistry registry = SchemaRegistry.withDefaultDialect(SpecificationVersion.DRAFT_2020_12,
        builder -> builder.schemas(references::get));
    return new ParsedSchema.Json(registry.getSchema(text));
  }

  static String label(SchemaFormat format) {
    return switch (format) {
      case AVRO -> "Avro";
      case PROTOBUF -> "Protobuf";
      case JSON_SCHEMA -> "JSON Schema";
    };
  }

  static String firstLine(String message) {
    if (message == null || message.isBlank()) {
      return "no reason given";
    }
    String line = message.lines().findFirst().orElse(message).strip();
    return line.endsWith(".") ? line.substring(0, line.length() - 1) : line;
  }
}
