package io.nerio.agent.message;

import io.nerio.agent.core.Problem;
import java.util.Locale;
import java.util.function.Function;

/** What a browse asks for, read from the query string and checked before any Kafka call. */
public record BrowseQuery(Position position, Integer partition, Long offset, Long timestamp, int limit) {
  public static final int MAX_LIMIT = 500;

  /** Where a read starts in each partition. */
  public enum Position { LATEST, EARLIEST, OFFSET, TIMESTAMP }

  /** Reads the query keys position, limit, partition, offset and timestamp; an unusable value is a 400. */
  public static BrowseQuery parse(Function<String, String> query) {
    Position position = position(query.apply("position"));
    int limit = limit(query.apply("limit"));
    Integer partition = partition(query.apply("partition"));
    Long offset = position == Position.OFFSET ? number(query.apply("offset"), "offset") : null;
    Long timestamp = position == Position.TIMESTAMP ? number(query.apply("timestamp"), "timestamp") : null;
    if (position == Position.OFFSET && offset == null) {
      throw Problem.badRequest("Reading from an offset needs the offset to start at.");
    }
    if (offset != null && offset < 0) {
      throw Problem.badRequest("The offset must be 0 or more, not " + offset + ".");
    }
    if (position == Position.TIMESTAMP && timestamp == null) {
      throw Problem.badRequest("Reading from a time needs the time to start at.");
    }
    if (timestamp != null && timestamp < 0) {
      throw Problem.badRequest("The time must be milliseconds since 1970-01-01 UTC, not " + timestamp + ".");
    }
    return new BrowseQuery(position, partition, offset, timestamp, limit);
  }

  /** The optional partition key of a read; null reads all partitions. */
  public static Integer partition(String raw) {
    Long partition = number(raw, "partition");
    if (partition != null && (partition < 0 || partition > Integer.MAX_VALUE)) {
      throw Problem.badRequest("The partition must be a whole number from 0 up.");
    }
    return partition == null ? null : partition.intValue();
  }

  private static Position position(String raw) {
    if (raw == null || raw.isBlank()) {
      return Position.LATEST;
    }
    try {
      return Position.valueOf(raw.trim().toUpperCase(Locale.ROOT));
    } catch (IllegalArgumentException e) {
      throw Problem.badRequest("The position “" + raw + "” is not known; use LATEST, EARLIEST, OFFSET or TIMESTAMP.");
    }
  }

  private static int limit(String raw) {
    String problem = "The limit must be a whole number from 1 to " + MAX_LIMIT;
    if (raw == null) {
      throw Problem.badRequest(problem + "; none was given.");
    }
    long limit;
    try {
      limit = Long.parseLong(raw.trim());
    } catch (NumberFormatException e) {
      throw Problem.badRequest(problem + ", not “" + raw + "”.");
    }
    if (limit < 1 || limit > MAX_LIMIT) {
      throw Problem.badRequest(problem + ", not " + limit + ".");
    }
    return (int) limit;
  }

  /** A whole number, or null when the key is absent or empty. */
  static Long number(String raw, String name) {
    if (raw == null || raw.isBlank()) {
      return null;
    }
    try {
      return Long.parseLong(raw.trim());
    } catch (NumberFormatException e) {
      throw Problem.badRequest("The " + name + " must be a whole number, not “" + raw + "”.");
    }
  }
}
