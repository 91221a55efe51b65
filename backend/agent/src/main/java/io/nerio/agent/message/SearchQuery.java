package io.nerio.agent.message;

import io.nerio.agent.core.Problem;
import io.nerio.agent.message.BrowseQuery.Position;
import java.util.Locale;
import java.util.function.Function;

/**
 * What a search (or an export, or anything else that scans a topic by query) asks for, read from the query
 * string and checked before any Kafka call. {@code key} holds the key's bytes; {@code limit} is null for reads
 * without one (export).
 */
public record SearchQuery(
    Position from,
    Long offset,
    Long timestamp,
    Long to,
    Integer partition,
    Direction direction,
    byte[] key,
    boolean allPartitions,
    String text,
    String filter,
    Integer limit,
    Long maxScanned) {
  public static final int DEFAULT_LIMIT = 500;
  public static final int MAX_LIMIT = 10_000;

  /** The order each partition is read in. */
  public enum Direction { FORWARD, BACKWARD }

  /** A search: the keys below and {@code limit}. */
  public static SearchQuery parse(Function<String, String> query) {
    return parse(query, true);
  }

  /** An export: the same keys without {@code limit}. */
  public static SearchQuery parseUnlimited(Function<String, String> query) {
    return parse(query, false);
  }

  private static SearchQuery parse(Function<String, String> query, boolean limited) {
    Position from = named(Position.class, query.apply("from"), Position.EARLIEST, "from",
        "EARLIEST, LATEST, OFFSET or TIMESTAMP");
    Long offset = from == Position.OFFSET ? BrowseQuery.number(query.apply("offset"), "offset") : null;
    Long timestamp = from == Position.TIMESTAMP ? BrowseQuery.number(query.apply("timestamp"), "timestamp") : null;
    if (from == Position.OFFSET && offset == null) {
      throw Problem.badRequest("Searching from an offset needs the offset to start at.");
    }
    if (offset != null && offset < 0) {
      throw Problem.badRequest("The offset must be 0 or more, not " + offset + ".");
    }
    if (from == Position.TIMESTAMP && timestamp == null) {
      throw Problem.badRequest("Searching from a time needs the time to start at.");
    }
    checkTime(timestamp);
    Long to = BrowseQuery.number(query.apply("to"), "to");
    checkTime(to);
    // LATEST means the newest records, as in browse: read from the end unless told otherwise.
    Direction direction = named(Direction.class, query.apply("direction"),
        from == Position.LATEST ? Direction.BACKWARD : Direction.FORWARD, "direction", "FORWARD or BACKWARD");
    String keyEncoding = query.apply("keyEncoding");
    String rawKey = query.apply("key");
    Encoding encoding = Encoding.named(keyEncoding, Encoding.STRING, "key");
    if (encoding == Encoding.NULL) {
      throw Problem.badRequest("The key encoding must be STRING or BASE64.");
    }
    byte[] key = rawKey == null ? null : encoding.bytes(rawKey, "key");
    String text = blankToNull(query.apply("text"));
    String filter = blankToNull(query.apply("filter"));
    Integer limit = null;
    if (limited) {
      Long raw = BrowseQuery.number(query.apply("limit"), "limit");
      if (raw != null && (raw < 1 || raw > MAX_LIMIT)) {
        throw Problem.badRequest("The limit must be a whole number from 1 to " + String.format(Locale.ROOT, "%,d", MAX_LIMIT)
            + ", not " + raw + ".");
      }
      limit = raw == null ? DEFAULT_LIMIT : raw.intValue();
    }
    Long maxScanned = BrowseQuery.number(query.apply("maxScanned"), "maxScanned");
    if (maxScanned != null && maxScanned < 1) {
      throw Problem.badRequest("The most records to scan (maxScanned) must be 1 or more, not " + maxScanned + ".");
    }
    return new SearchQuery(from, offset, timestamp, to, BrowseQuery.partition(query.apply("partition")), direction,
        key, bool(query.apply("allPartitions"), "allPartitions"), text, filter, limit, maxScanned);
  }

  private static void checkTime(Long time) {
    if (time != null && time < 0) {
      throw Problem.badRequest("A time must be milliseconds since 1970-01-01 UTC, not " + time + ".");
    }
  }

  private static <E extends Enum<E>> E named(Class<E> type, String raw, E fallback, String name, String known) {
    if (raw == null || raw.isBlank()) {
      return fallback;
    }
    try {
      return Enum.valueOf(type, raw.trim().toUpperCase(Locale.ROOT));
    } catch (IllegalArgumentException e) {
      throw Problem.badRequest("The " + name + " “" + raw + "” is not known; use " + known + ".");
    }
  }

  private static boolean bool(String raw, String name) {
    if (raw == null || raw.isBlank()) {
      return false;
    }
    return switch (raw.trim().toLowerCase(Locale.ROOT)) {
      case "true" -> true;
      case "false" -> false;
      default -> throw Problem.badRequest("The query parameter “" + name + "” must be true or false.");
    };
  }

  private static String blankToNull(String raw) {
    return raw == null || raw.isEmpty() ? null : raw;
  }
}
