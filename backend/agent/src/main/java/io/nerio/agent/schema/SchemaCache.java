package io.nerio.agent.schema;

import io.nerio.agent.core.Problem;
import io.nerio.agent.schema.RegistryTypes.SchemaById;
import io.nerio.agent.schema.RegistryTypes.Usage;
import java.time.Clock;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The schemas of one cluster's registry, fetched once per id and kept within a bound. When the registry cannot be
 * used (down, slow, refusing the login), the failure is remembered for a few seconds and answered at once, so that a
 * tail over many records does not wait for the registry once per record.
 */
public final class SchemaCache {
  /** How many parsed schemas are kept; the least recently used goes first. */
  public static final int CAPACITY = 2000;
  /** How long a registry failure, or an id it does not know, is remembered. */
  public static final long FAILURE_MEMORY_MS = 3000;

  /** A schema with the subject and version it is registered under (null when the registry does not say). */
  record Entry(int id, ParsedSchema schema, String subject, Integer version) {}

  private record Failure(Problem error, long until) {}

  private final RegistryClient client;
  private final SchemaParser parser;
  private final Clock clock;
  private final Map<Integer, Entry> entries = new LinkedHashMap<>(64, 0.75f, true) {
    @Override
    protected boolean removeEldestEntry(Map.Entry<Integer, Entry> eldest) {
      return size() > CAPACITY;
    }
  };
  private final Map<Integer, Failure> unknown = new LinkedHashMap<>();
  private Failure down;

  public SchemaCache(RegistryClient client) {
    this(client, Clock.systemUTC());
  }

  SchemaCache(RegistryClient client, Clock clock) {
    this.client = client;
    this.parser = new SchemaParser(client);
    this.clock = clock;
  }

  public RegistryClient client() {
    return client;
  }

  SchemaParser parser() {
    return parser;
  }

  /** The schema of an id, from memory or from the registry; throws a remembered or new {@link Problem}. */
  Entry byId(int id) {
    long now = clock.millis();
    synchronized (this) {
      Entry cached = entries.get(id);
      if (cached != null) {
        return cached;
      }
      if (down != null && now < down.until()) {
        throw down.error();
      }
      Failure missing = unknown.get(id);
      if (missing != null && now < missing.until()) {
        throw missing.error();
      }
    }
    // Fetched outside the lock: a slow registry must not hold up records whose schemas are known.
    try {
      SchemaById found = client.schemaById(id);
      ParsedSchema parsed = parser.parse(found.schemaType(), found.schema(), found.references());
      Usage usage = firstUsage(id);
      Entry entry = new Entry(id, parsed, usage == null ? null : usage.subject(), usage == null ? null : usage.version());
      synchronized (this) {
        entries.put(id, entry);
        unknown.remove(id);
        down = null;
      }
      return entry;
    } catch (Problem e) {
      synchronized (this) {
        Failure failure = new Failure(e, clock.millis() + FAILURE_MEMORY_MS);
        if (RegistryClient.unavailable(e)) {
          down = failure;
        } else {
          unknown.entrySet().removeIf(u -> u.getValue().until() <= now);
          if (unknown.size() < CAPACITY) {
            unknown.put(id, failure);
          }
        }
      }
      throw e;
    }
  }

  /** The first subject and version (by name, then number) registered with this id; null when the registry cannot say. */
  private Usage firstUsage(int id) {
    try {
      List<Usage> usages = client.usages(id);
      return usages.stream()
          .min(Comparator.comparing(Usage::subject).thenComparingInt(Usage::version))
          .orElse(null);
    } catch (Problem e) {
      if (RegistryClient.unavailable(e)) {
        throw e;
      }
      return null;
    }
  }
}
