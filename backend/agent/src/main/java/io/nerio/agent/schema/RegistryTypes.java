package io.nerio.agent.schema;

import com.fasterxml.jackson.annotation.JsonInclude;
import java.util.List;

/** The registry's wire types, as its REST API names them. */
public final class RegistryTypes {
  private RegistryTypes() {}

  /** Another subject's version that a schema imports, under the name the schema uses for it. */
  public record Reference(String name, String subject, int version) {}

  /** A schema by its id: {@code schemaType} is null for Avro, as registries answer it. */
  public record SchemaById(String schema, String schemaType, List<Reference> references) {
    public SchemaById {
      references = references == null ? List.of() : List.copyOf(references);
    }
  }

  /** One version of a subject. */
  public record SubjectVersion(String subject, int version, int id, String schemaType, String schema,
      List<Reference> references) {
    public SubjectVersion {
      references = references == null ? List.of() : List.copyOf(references);
    }
  }

  /** What is sent to register or look up a schema. */
  @JsonInclude(JsonInclude.Include.NON_NULL)
  public record SchemaText(String schema, String schemaType, List<Reference> references) {}

  /** A subject and version that use one schema id. */
  public record Usage(String subject, int version) {}

  /** A schema registered under a subject. */
  public record Registered(int id, int version) {}
}
