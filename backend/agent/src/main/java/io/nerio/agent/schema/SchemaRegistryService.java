package io.nerio.agent.schema;

import io.nerio.agent.core.Page;
import io.nerio.agent.core.PageRequest;
import io.nerio.agent.core.Problem;
import io.nerio.agent.schema.RegistryTypes.Reference;
import io.nerio.agent.schema.RegistryTypes.Registered;
import io.nerio.agent.schema.RegistryTypes.SchemaText;
import io.nerio.agent.schema.RegistryTypes.SubjectVersion;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Set;

/**
 * A cluster's schema registry passed through for the Schemas view: subjects, versions, registering, soft deletes
 * and compatibility levels. The registry's refusals reach the console as problems with the registry's own message.
 */
public final class SchemaRegistryService {
  private static final Set<String> LEVELS = Set.of("BACKWARD", "BACKWARD_TRANSITIVE", "FORWARD",
      "FORWARD_TRANSITIVE", "FULL", "FULL_TRANSITIVE", "NONE");

  private final SchemaRegistries registries;

  public SchemaRegistryService(SchemaRegistries registries) {
    this.registries = registries;
  }

  /** A row of the subject list: the latest version's type and id, and the level that applies (own or global). */
  public record SubjectSummary(String subject, String schemaType, int latestVersion, int id, String compatibility) {}

  /** One version of a subject; {@code schemaType} is named for Avro too. */
  public record SchemaVersion(String subject, int version, int id, String schemaType, String schema,
      List<Reference> references) {}

  public record Compatibility(String compatibility) {}

  /** The subjects whose name holds the search, by name; only the page's rows are looked up. */
  public Page<SubjectSummary> subjects(String clusterId, PageRequest request) {
    RegistryClient client = client(clusterId);
    String needle = request.search() == null ? null : request.search().toLowerCase(Locale.ROOT);
    List<String> names = client.subjects().stream()
        .filter(s -> needle == null || s.toLowerCase(Locale.ROOT).contains(needle))
        .sorted()
        .toList();
    Page<String> page = Page.of(names, request);
    String global = null;
    List<SubjectSummary> rows = new ArrayList<>();
    for (String subject : page.content()) {
      SubjectVersion latest = client.version(subject, "latest");
      String level;
      try {
        level = client.compatibility(subject);
      } catch (Problem e) {
        if (e.status() != 404) {
          throw e;
        }
        level = null;
      }
      if (level == null) {
        global = global == null ? client.compatibility(null) : global;
        level = global;
      }
      rows.add(new SubjectSummary(subject, typeName(latest.schemaType()), latest.version(), latest.id(), level));
    }
    return new Page<>(rows, page.totalElements(), page.page(), page.size());
  }

  public List<Integer> versions(String clusterId, String subject) {
    return client(clusterId).versions(subject);
  }

  /** @param version a number, or "latest" */
  public SchemaVersion version(String clusterId, String subject, String version) {
    SubjectVersion found = client(clusterId).version(subject, checkedVersion(version, true));
    return new SchemaVersion(found.subject(), found.version(), found.id(), typeName(found.schemaType()),
        found.schema(), found.references());
  }

  public Registered register(String clusterId, String subject, SchemaText schema) {
    if (schema == null || schema.schema() == null || schema.schema().isBlank()) {
      throw Problem.badRequest("Enter the schema text to register.");
    }
    String type = schema.schemaType() == null || schema.schemaType().isBlank()
        ? null : schema.schemaType().strip().toUpperCase(Locale.ROOT);
    if (type != null && SchemaFormat.of(type) == null) {
      throw Problem.badRequest("The schema type must be AVRO, PROTOBUF or JSON.");
    }
    // Registries name Avro by leaving the type out.
    String sent = type == null || type.equals("AVRO") ? null : type;
    return client(clusterId).register(subject, new SchemaText(schema.schema(), sent, schema.references()));
  }

  /** Soft-deletes a subject; answers the versions deleted. */
  public List<Integer> deleteSubject(String clusterId, String subject) {
    return client(clusterId).deleteSubject(subject);
  }

  public int deleteVersion(String clusterId, String subject, String version) {
    return client(clusterId).deleteVersion(subject, Integer.parseInt(checkedVersion(version, false)));
  }

  /** The level of a subject (its own, or the global one), or the global one for a null subject. */
  public Compatibility compatibility(String clusterId, String subject) {
    RegistryClient client = client(clusterId);
    return new Compatibility(client.compatibility(subject));
  }

  public Compatibility setCompatibility(String clusterId, String subject, Compatibility body) {
    String level = body == null || body.compatibility() == null ? null
        : body.compatibility().strip().toUpperCase(Locale.ROOT);
    if (level == null || !LEVELS.contains(level)) {
      throw Problem.badRequest("The compatibility level must be one of " + String.join(", ", LEVELS.stream().sorted().toList()) + ".");
    }
    return new Compatibility(client(clusterId).setCompatibility(subject, level));
  }

  private RegistryClient client(String clusterId) {
    return registries.require(clusterId).client();
  }

  private static String typeName(String schemaType) {
    return schemaType == null || schemaType.isEmpty() ? "AVRO" : schemaType.toUpperCase(Locale.ROOT);
  }

  private static String checkedVersion(String version, boolean latestAllowed) {
    if (version != null && latestAllowed && version.equals("latest")) {
      return version;
    }
    if (version == null || version.isEmpty() || version.length() > 9 || !version.chars().allMatch(Character::isDigit)) {
      throw Problem.badRequest("A version is a number" + (latestAllowed ? " or “latest”" : "") + ", not “" + version + "”.");
    }
    return version;
  }
}
