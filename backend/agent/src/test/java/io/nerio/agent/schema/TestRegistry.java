package io.nerio.agent.schema;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.fail;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.node.ArrayNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import java.io.ByteArrayOutputStream;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.ByteBuffer;
import java.time.Duration;
import java.util.UUID;

/**
 * The test registry of scripts/schema-registry.sh, as build/schema-registry/env.sh names it. Fixtures are
 * registered here through the registry's REST API directly, never through the agent's client.
 */
public final class TestRegistry {
  private static final ObjectMapper JSON = new ObjectMapper();
  private static final HttpClient HTTP = HttpClient.newBuilder().connectTimeout(Duration.ofSeconds(5)).build();

  private TestRegistry() {}

  public static String env(String name) {
    String value = System.getenv(name);
    if (value == null || value.isBlank()) {
      fail(name + " is not set; run the suite through backend/agent/test.sh, which starts the test schema registry "
          + "(scripts/schema-registry.sh start, then source build/schema-registry/env.sh)");
    }
    return value;
  }

  public static String url() {
    return env("NERIO_SCHEMA_REGISTRY_URL");
  }

  /** A subject name no other test run uses (the registry is shared and keeps everything until it stops). */
  public static String subject(String name) {
    return name + "-" + UUID.randomUUID().toString().substring(0, 8);
  }

  /** Registers a schema; answers its id. {@code references} alternates name, subject, version. */
  public static int register(String subject, String schemaType, String schema, Object... references) throws Exception {
    ObjectNode body = JSON.createObjectNode().put("schema", schema);
    if (schemaType != null) {
      body.put("schemaType", schemaType);
    }
    ArrayNode refs = body.putArray("references");
    for (int i = 0; i < references.length; i += 3) {
      refs.addObject().put("name", (String) references[i]).put("subject", (String) references[i + 1])
          .put("version", (Integer) references[i + 2]);
    }
    HttpResponse<String> response = HTTP.send(HttpRequest.newBuilder(URI.create(url() + "/subjects/" + subject + "/versions"))
            .header("Content-Type", "application/vnd.schemaregistry.v1+json")
            .POST(HttpRequest.BodyPublishers.ofString(body.toString())).build(),
        HttpResponse.BodyHandlers.ofString());
    assertEquals(200, response.statusCode(), response.body());
    JsonNode answer = JSON.readTree(response.body());
    return answer.get("id").asInt();
  }

  /** Magic byte, id, then the payload. */
  public static byte[] framed(int id, byte[] payload) {
    return ByteBuffer.allocate(5 + payload.length).put((byte) 0).putInt(id).put(payload).array();
  }

  /** Magic byte, id, the raw message-index bytes, then the payload. */
  public static byte[] framed(int id, byte[] indexes, byte[] payload) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    out.writeBytes(framed(id, indexes));
    out.writeBytes(payload);
    return out.toByteArray();
  }

  static SchemaCodec codec() {
    return new SchemaCodec(new SchemaCache(new RegistryClient(SchemaRegistry.open(url()), null)));
  }

  static JsonNode json(String text) throws Exception {
    return JSON.readTree(text);
  }
}
