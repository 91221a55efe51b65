package io.nerio.agent.store;

import com.fasterxml.jackson.annotation.JsonInclude;
import com.fasterxml.jackson.annotation.JsonUnwrapped;
import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.SerializationFeature;
import com.fasterxml.jackson.databind.node.ArrayNode;
import com.fasterxml.jackson.databind.node.ObjectNode;
import io.nerio.agent.connection.ConnectionFields;
import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import io.nerio.agent.connection.SecretField;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.security.GeneralSecurityException;
import java.time.Instant;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The saved cluster connections: one JSON file in the data folder, replaced atomically on every change, with
 * every password and secret sealed by {@link SecretBox}. A file that cannot be read stops the agent; it is
 * never overwritten.
 */
public final class ClusterStore {
  private static final Logger log = LoggerFactory.getLogger(ClusterStore.class);
  static final int FORMAT_VERSION = 1;
  public static final String FILE_NAME = "clusters.json";
  public static final String KEY_FILE_NAME = "secret.key";

  private final Path file;
  private final ObjectMapper json;
  private final SecretBox box;
  private final Map<String, StoredCluster> clusters = new LinkedHashMap<>();

  private ClusterStore(Path file, ObjectMapper json, SecretBox box) {
    this.file = file;
    this.json = json.copy().enable(SerializationFeature.INDENT_OUTPUT);
    this.box = box;
  }

  public static ClusterStore open(Path dir, ObjectMapper json) {
    Path file = dir.resolve(FILE_NAME);
    Path keyFile = dir.resolve(KEY_FILE_NAME);
    try {
      AtomicFile.removeLeftovers(file);
      AtomicFile.removeLeftovers(keyFile);
    } catch (IOException e) {
      log.warn("could not remove temporary files in {}: {}", dir, e.getMessage());
    }

    StoreFile content = read(file, json);
    boolean anySealed = content.clusters().stream().anyMatch(entry -> hasSecrets(entry));
    SecretBox box = openKey(keyFile, file, anySealed);
    ClusterStore store = new ClusterStore(file, json, box);
    for (StoreFile.Entry entry : content.clusters()) {
      StoredCluster cluster = store.unseal(entry);
      store.clusters.put(cluster.id(), cluster);
    }
    log.info("loaded {} cluster connection(s) from {}", store.clusters.size(), file);
    return store;
  }

  public synchronized List<StoredCluster> all() {
    return List.copyOf(clusters.values());
  }

  public synchronized Optional<StoredCluster> find(String id) {
    return Optional.ofNullable(clusters.get(id));
  }

  /** Adds or replaces a connection and saves; on a failed save the memory stays as it was. */
  public synchronized void put(StoredCluster cluster) throws IOException {
    StoredCluster previous = clusters.put(cluster.id(), cluster);
    try {
      save();
    } catch (IOException | RuntimeException e) {
      if (previous == null) {
        clusters.remove(cluster.id());
      } else {
        clusters.put(cluster.id(), previous);
      }
      throw e;
    }
  }

  public synchronized boolean remove(String id) throws IOException {
    Map<String, StoredCluster> before = new LinkedHashMap<>(clusters);
    if (clusters.remove(id) == null) {
      return false;
    }
    try {
      save();
    } catch (IOException | RuntimeException e) {
      clusters.clear();
      clusters.putAll(before);
      throw e;
    }
    return true;
  }

  private void save() throws IOException {
    ObjectNode content = json.createObjectNode().put("version", FORMAT_VERSION);
    ArrayNode entries = content.putArray("clusters");
    for (StoredCluster cluster : clusters.values()) {
      entries.add(seal(cluster));
    }
    AtomicFile.write(file, json.writeValueAsBytes(content));
  }

  private static StoreFile read(Path file, ObjectMapper json) {
    byte[] bytes;
    try {
      bytes = Files.readAllBytes(file);
    } catch (NoSuchFileException e) {
      return new StoreFile(FORMAT_VERSION, List.of());
    } catch (IOException e) {
      throw unreadable(file, e.getClass().getSimpleName() + ": " + e.getMessage(), e);
    }
    StoreFile content;
    try {
      content = json.readValue(bytes, StoreFile.class);
    } catch (IOException e) {
      throw unreadable(file, "it is not valid JSON of the expected form", e);
    }
    if (content == null || content.clusters() == null) {
      throw unreadable(file, "it holds no list of clusters", null);
    }
    if (content.version() != FORMAT_VERSION) {
      throw unreadable(file, "it was written in format " + content.version() + ", which this agent does not know", null);
    }
    for (StoreFile.Entry entry : content.clusters()) {
      if (entry == null || entry.id() == null || entry.name() == null || entry.connection().bootstrapServers() == null
          || entry.connection().securityProtocol() == null) {
        throw unreadable(file, "a cluster in it lacks its id, name, bootstrap servers or security protocol", null);
      }
    }
    return content;
  }

  private static boolean hasSecrets(StoreFile.Entry entry) {
    try {
      return !entry.settings().secrets().isEmpty();
    } catch (IllegalArgumentException e) {
      return true; // an unknown protocol is reported when the entry is opened; a missing key must not hide it
    }
  }

  private static SecretBox openKey(Path keyFile, Path file, boolean needed) {
    try {
      if (Files.exists(keyFile)) {
        return SecretBox.load(keyFile);
      }
      if (needed) {
        throw new StoreUnreadable(
            "The key that protects the saved passwords (" + keyFile + ") is missing, so the cluster connections in "
                + file + " cannot be used. Restore the key, or move " + file.getFileName() + " aside to start afresh.", null);
      }
      return SecretBox.create(keyFile);
    } catch (IOException | IllegalArgumentException e) {
      throw new StoreUnreadable(
          "The key that protects the saved passwords (" + keyFile + ") cannot be read: " + e.getMessage() + ".", e);
    }
  }

  private static StoreUnreadable unreadable(Path file, String why, Throwable cause) {
    return new StoreUnreadable(
        "The saved cluster connections in " + file + " cannot be read: " + why
            + ". The file was left as it is; move it aside to start afresh.", cause);
  }

  /** The file's entry for a connection, every secret field (the table in {@link SecretField}) sealed. */
  private JsonNode seal(StoredCluster cluster) {
    ConnectionSettings connection = cluster.connection();
    for (SecretField field : SecretField.values()) {
      connection = field.with(connection, box.seal(field.get(connection), cluster.id() + "/" + field.key()));
    }
    return json.valueToTree(StoreFile.Entry.of(cluster, connection));
  }

  private StoredCluster unseal(StoreFile.Entry sealed) {
    String id = sealed.id();
    try {
      ConnectionSettings connection = sealed.settings();
      for (SecretField field : SecretField.values()) {
        connection = field.with(connection, box.open(field.get(connection), id + "/" + field.key()));
      }
      return sealed.toStored(connection);
    } catch (IllegalArgumentException ex) {
      throw unreadable(file, "the cluster " + id + " has an unknown security protocol or SASL mechanism", ex);
    } catch (GeneralSecurityException ex) {
      throw new StoreUnreadable(
          "The saved passwords of the cluster connections in " + file + " cannot be decrypted with the key "
              + file.resolveSibling(KEY_FILE_NAME) + ". Restore the matching key, or move "
              + FILE_NAME + " aside to start afresh.", ex);
    }
  }

  /**
   * The file's layout: the connection's fields flat beside the cluster's own ({@link ConnectionFields}), and the
   * schema registry as an object of its own, written only when one is set. Secret fields hold sealed values only.
   * A file written before connections could be read-only has no {@code readOnly}; its connections load as
   * writable, and a writable one is saved without the key, so such a file keeps its layout.
   */
  record StoreFile(int version, List<Entry> clusters) {
    record Entry(
        String id,
        String name,
        String description,
        String color,
        Instant createdAt,
        String createdBy,
        @JsonUnwrapped ConnectionFields connection,
        @JsonInclude(JsonInclude.Include.NON_NULL) SchemaRegistry schemaRegistry,
        @JsonInclude(JsonInclude.Include.NON_NULL) Boolean readOnly) {

      Entry {
        connection = connection == null ? ConnectionFields.NONE : connection;
        readOnly = Boolean.TRUE.equals(readOnly) ? Boolean.TRUE : null;
      }

      /** The entry of a saved cluster with the given connection (its secrets sealed, or not yet). */
      static Entry of(StoredCluster cluster, ConnectionSettings connection) {
        return new Entry(cluster.id(), cluster.name(), cluster.description(), cluster.color(), cluster.createdAt(),
            cluster.createdBy(), ConnectionFields.of(connection),
            connection.schemaRegistry().url() == null ? null : connection.schemaRegistry(), cluster.readOnly());
      }

      /** The connection as the entry holds it (secrets still sealed, if they are). */
      ConnectionSettings settings() {
        ConnectionSettings settings = connection.toSettings();
        return schemaRegistry == null ? settings
            : settings.with(settings.sasl(), settings.oauth(), settings.tls(), schemaRegistry);
      }

      /** The saved cluster this entry describes, with the given connection (its secrets opened). */
      StoredCluster toStored(ConnectionSettings connection) {
        return new StoredCluster(id, name, description, color, createdAt, createdBy, connection, readOnly != null);
      }
    }
  }
}
