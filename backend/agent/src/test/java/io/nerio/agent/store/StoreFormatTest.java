package io.nerio.agent.store;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.core.Json;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;

/**
 * The store file stays as it is: {@code store-v1/} was written by the agent before its connection record was
 * regrouped (five connections through the HTTP API, every kind of field set somewhere). It must load unchanged,
 * and saving it again must write the same layout.
 */
class StoreFormatTest {
  private static final ObjectMapper JSON = Json.mapper();

  private static Path copyFixture() throws Exception {
    Path dir = Files.createTempDirectory("nerio-store-v1-");
    for (String name : new String[] {ClusterStore.FILE_NAME, ClusterStore.KEY_FILE_NAME}) {
      try (InputStream in = StoreFormatTest.class.getResourceAsStream("/store-v1/" + name)) {
        Files.copy(in, dir.resolve(name));
      }
    }
    return dir;
  }

  @Test
  void aStoreWrittenBeforeLoadsUnchanged() throws Exception {
    ClusterStore store = ClusterStore.open(copyFixture(), JSON);
    Map<String, StoredCluster> byName = new java.util.HashMap<>();
    store.all().forEach(c -> byName.put(c.name(), c));
    assertEquals(5, byName.size());

    StoredCluster scram = byName.get("SCRAM over TLS");
    assertEquals("5cdd28b2-7c7a-4326-a718-1ff577799ca4", scram.id());
    assertEquals("Orders, production", scram.description());
    assertEquals("#23408e", scram.color());
    assertEquals("2026-12-16T16:21:49.403Z", scram.createdAt().toString());
    assertEquals("root", scram.createdBy());
    ConnectionSettings c = scram.connection();
    assertEquals("b-1.example.test:9096,b-2.example.test:9096", c.bootstrapServers());
    assertEquals(ConnectionSettings.SecurityProtocol.SASL_SSL, c.securityProtocol());
    assertEquals(ConnectionSettings.SaslMechanism.SCRAM_SHA_512, c.saslMechanism());
    assertEquals(List.of("orders-app", "s3cret \"quoted\" \\ pass"), List.of(c.sasl().username(), c.sasl().password()));
    assertEquals(List.of("/etc/nerio/truststore.jks", "trust-pass"),
        List.of(c.tls().truststoreLocation(), c.tls().truststorePassword()));
    assertNull(c.tls().keystoreLocation());

    ConnectionSettings oauth = byName.get("OAuth").connection();
    assertEquals(List.of("https://idp.example.test/oauth2/token", "nerio-console", "client-secret-value",
        "kafka:read kafka:write"), List.of(oauth.oauth().tokenEndpoint(), oauth.oauth().clientId(),
        oauth.oauth().clientSecret(), oauth.oauth().scope()));

    ConnectionSettings mtls = byName.get("Mutual TLS").connection();
    assertEquals("[::1]:9094", mtls.bootstrapServers());
    assertEquals(List.of("/etc/nerio/ca.pem", "/etc/nerio/client.p12", "keystore-pass", "key-pass"),
        List.of(mtls.tls().truststoreLocation(), mtls.tls().keystoreLocation(), mtls.tls().keystorePassword(),
            mtls.tls().keyPassword()));
    assertNull(mtls.tls().truststorePassword());

    assertEquals(List.of("alice", "alice-secret"),
        List.of(byName.get("PLAIN").connection().sasl().username(), byName.get("PLAIN").connection().sasl().password()));
    ConnectionSettings plain = byName.get("Plain local").connection();
    assertEquals(List.of(), plain.secrets());
    assertNull(plain.saslMechanism());
    // Written before connections could be read-only: every one loads writable.
    assertTrue(store.all().stream().noneMatch(StoredCluster::readOnly));
  }

  @Test
  void aReadOnlyConnectionStaysReadOnly() throws Exception {
    Path dir = copyFixture();
    ClusterStore store = ClusterStore.open(dir, JSON);
    StoredCluster plain = store.all().stream().filter(c -> c.name().equals("Plain local")).findFirst().orElseThrow();
    store.put(new StoredCluster(plain.id(), plain.name(), plain.description(), plain.color(), plain.createdAt(),
        plain.createdBy(), plain.connection(), true));
    List<String> readOnly = ClusterStore.open(dir, JSON).all().stream().filter(StoredCluster::readOnly)
        .map(StoredCluster::name).toList();
    assertEquals(List.of("Plain local"), readOnly);
  }

  @Test
  void savingAgainWritesTheSameLayout() throws Exception {
    Path dir = copyFixture();
    JsonNode before = JSON.readTree(dir.resolve(ClusterStore.FILE_NAME).toFile());
    ClusterStore store = ClusterStore.open(dir, JSON);
    for (StoredCluster cluster : store.all()) {
      store.put(cluster);
    }
    JsonNode after = JSON.readTree(dir.resolve(ClusterStore.FILE_NAME).toFile());
    assertEquals(before.get("version"), after.get("version"));
    assertEquals(before.get("clusters").size(), after.get("clusters").size());
    for (int i = 0; i < before.get("clusters").size(); i++) {
      JsonNode was = before.get("clusters").get(i);
      JsonNode is = after.get("clusters").get(i);
      assertEquals(names(was), names(is), "the same fields in the same order");
      for (String name : names(was)) {
        boolean sealed = was.get(name).isTextual() && was.get(name).asText().startsWith("v1:");
        if (sealed) {
          // Sealed afresh: another ciphertext of the same secret.
          assertTrue(is.get(name).asText().startsWith("v1:"), name);
          assertNotEquals(was.get(name), is.get(name), name);
        } else {
          assertEquals(was.get(name), is.get(name), name);
        }
      }
    }
    // And what was saved loads as it did.
    assertEquals(store.all(), ClusterStore.open(dir, JSON).all());
  }

  /**
   * A schema registry is kept as an object of its own, its secrets sealed like the others; a cluster without one
   * has no such key, so a store without registries keeps the layout above.
   */
  @Test
  void aSchemaRegistryIsSavedSealedAndLoadsAgain() throws Exception {
    Path dir = copyFixture();
    ClusterStore store = ClusterStore.open(dir, JSON);
    StoredCluster plain = store.all().stream().filter(c -> c.name().equals("Plain local")).findFirst().orElseThrow();
    ConnectionSettings c = plain.connection();
    ConnectionSettings.SchemaRegistry registry = new ConnectionSettings.SchemaRegistry("https://registry.example.test",
        ConnectionSettings.RegistryAuth.BASIC, "reader", "registry-pass", "registry-token", "/etc/nerio/registry.jks",
        "registry-trust-pass");
    StoredCluster withRegistry = new StoredCluster(plain.id(), plain.name(), plain.description(), plain.color(),
        plain.createdAt(), plain.createdBy(), c.with(c.sasl(), c.oauth(), c.tls(), registry), false);
    store.put(withRegistry);

    String text = Files.readString(dir.resolve(ClusterStore.FILE_NAME));
    for (String secret : List.of("registry-pass", "registry-token", "registry-trust-pass")) {
      assertTrue(!text.contains(secret), secret + " is in the file in clear");
    }
    JsonNode saved = JSON.readTree(text).get("clusters");
    int withKey = 0;
    for (JsonNode entry : saved) {
      if (entry.has("schemaRegistry")) {
        withKey++;
        assertEquals("https://registry.example.test", entry.get("schemaRegistry").get("url").asText());
        assertEquals("BASIC", entry.get("schemaRegistry").get("auth").asText());
      }
    }
    assertEquals(1, withKey, "only the cluster with a registry has the key");

    StoredCluster loaded = ClusterStore.open(dir, JSON).find(plain.id()).orElseThrow();
    assertEquals(registry, loaded.connection().schemaRegistry());
    assertEquals(withRegistry, loaded);
  }

  private static List<String> names(JsonNode node) {
    List<String> names = new ArrayList<>();
    for (Iterator<String> it = node.fieldNames(); it.hasNext(); ) {
      names.add(it.next());
    }
    return names;
  }
}
