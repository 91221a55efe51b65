package io.nerio.agent.message;

import com.fasterxml.jackson.databind.JsonNode;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.TopicNames;
import io.nerio.agent.message.RepublishRequest.RecordAt;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import org.apache.kafka.common.header.Header;
import org.apache.kafka.common.header.internals.RecordHeader;

/**
 * A republish request, checked before anything is read. {@code records}: each listed partition's offsets, in order
 * (null for a query); {@code targetHeader}: a redrive's header name (null with a target).
 */
record RepublishOrder(
    String source,
    Map<Integer, TreeSet<Long>> records,
    int listed,
    SearchQuery query,
    String target,
    String targetHeader,
    boolean keepPartition,
    boolean keepTimestamp,
    Set<String> removeHeaders,
    List<Header> addHeaders,
    boolean dryRun) {

  static final int MAX_RECORDS = 10_000;
  /** The query keys of a search, which a query here takes as a JSON object. */
  private static final List<String> QUERY_KEYS = List.of("from", "offset", "timestamp", "to", "partition", "direction",
      "key", "keyEncoding", "allPartitions", "text", "filter", "limit", "maxScanned");

  static RepublishOrder of(String source, RepublishRequest request) {
    TopicNames.check(source);
    if (request == null) {
      throw Problem.badRequest("Say which records to send and where: “records” or “query”, and “target” or"
          + " “targetFromHeader”.");
    }
    boolean hasQuery = request.query() != null && !request.query().isNull();
    if ((request.records() != null) == hasQuery) {
      throw Problem.badRequest("Choose the records to send with either “records” (a list of partitions and offsets)"
          + " or “query” (a search), " + (hasQuery ? "not both." : "one of them."));
    }
    Map<Integer, TreeSet<Long>> records = null;
    int listed = 0;
    if (!hasQuery) {
      records = records(request.records());
      listed = records.values().stream().mapToInt(Set::size).sum();
    }
    SearchQuery query = hasQuery ? query(request.query()) : null;
    boolean header = request.targetFromHeader() != null;
    if ((request.target() != null) == header) {
      throw Problem.badRequest(header ? "Give either “target” (a topic) or “targetFromHeader” (the header that names"
          + " each record's topic), not both." : "Choose where the records go: “target”, a topic, or"
          + " “targetFromHeader”, the header that names each record's topic.");
    }
    String target = header ? null : TopicNames.require(request.target(), "target topic");
    if (header && request.targetFromHeader().isBlank()) {
      throw Problem.badRequest("Name the header whose value is each record's topic (“targetFromHeader”).");
    }
    boolean dryRun = Boolean.TRUE.equals(request.dryRun());
    if (dryRun && !header) {
      throw Problem.badRequest("A dry run is for a redrive (“targetFromHeader”): it tells where each record would go."
          + " With one target every record goes there.");
    }
    Set<String> remove = new HashSet<>();
    List<Header> add = new ArrayList<>();
    if (request.headers() != null) {
      if (request.headers().remove() != null) {
        for (String name : request.headers().remove()) {
          if (name == null || name.isEmpty()) {
            throw Problem.badRequest("Every header to remove needs its name.");
          }
          remove.add(name);
        }
      }
      if (request.headers().add() != null) {
        for (MessageHeader h : request.headers().add()) {
          if (h == null || h.key() == null || h.key().isBlank()) {
            throw Problem.badRequest("Every header to add needs a name.");
          }
          String what = "value of header “" + h.key() + "”";
          add.add(new RecordHeader(h.key(), Encoding.named(h.encoding(), Encoding.STRING, what).bytes(h.value(), what)));
        }
      }
    }
    return new RepublishOrder(source, records, listed, query, target, header ? request.targetFromHeader() : null,
        Boolean.TRUE.equals(request.keepPartition()), Boolean.TRUE.equals(request.keepTimestamp()), Set.copyOf(remove),
        List.copyOf(add), dryRun);
  }

  /** A record's headers as they are sent: the removed names gone, the added headers last. */
  Iterable<Header> headers(Iterable<Header> read) {
    if (removeHeaders.isEmpty() && addHeaders.isEmpty()) {
      return read;
    }
    List<Header> headers = new ArrayList<>();
    for (Header h : read) {
      if (!removeHeaders.contains(h.key())) {
        headers.add(h);
      }
    }
    headers.addAll(addHeaders);
    return headers;
  }

  /** Each partition's offsets, in order; a record listed twice is sent once. */
  private static Map<Integer, TreeSet<Long>> records(List<RecordAt> list) {
    if (list.isEmpty()) {
      throw Problem.badRequest("The list of records is empty. Choose at least one record to send.");
    }
    if (list.size() > MAX_RECORDS) {
      throw Problem.badRequest(String.format(Locale.ROOT, "At most %,d records can be sent by list, not %,d. Send"
          + " them by query instead.", MAX_RECORDS, list.size()));
    }
    Map<Integer, TreeSet<Long>> records = new TreeMap<>();
    for (RecordAt at : list) {
      if (at == null || at.partition() == null || at.offset() == null) {
        throw Problem.badRequest("Every record in the list needs its “partition” and “offset”.");
      }
      if (at.partition() < 0 || at.offset() < 0) {
        throw Problem.badRequest("Partitions and offsets are 0 or more, not partition " + at.partition() + ", offset "
            + at.offset() + ".");
      }
      records.computeIfAbsent(at.partition(), p -> new TreeSet<>()).add(at.offset());
    }
    return records;
  }

  /**
   * The search's query keys, as a JSON object of text, numbers and true or false. Without a {@code limit} every
   * match is sent; with one, the first matches as a search with that limit finds them.
   */
  private static SearchQuery query(JsonNode query) {
    if (!query.isObject()) {
      throw Problem.badRequest("The query must be an object of search keys, such as {\"filter\": \"…\"}.");
    }
    Map<String, String> keys = new HashMap<>();
    for (Map.Entry<String, JsonNode> field : query.properties()) {
      String name = field.getKey();
      JsonNode value = field.getValue();
      if (!QUERY_KEYS.contains(name)) {
        throw Problem.badRequest("The query key “" + name + "” is not known; use " + String.join(", ", QUERY_KEYS) + ".");
      }
      if (value.isNull()) {
        continue;
      }
      if (!value.isTextual() && !value.isIntegralNumber() && !value.isBoolean()) {
        throw Problem.badRequest("The query key “" + name + "” must be text, a whole number, or true or false.");
      }
      keys.put(name, value.asText());
    }
    SearchQuery parsed = keys.containsKey("limit") ? SearchQuery.parse(keys::get) : SearchQuery.parseUnlimited(keys::get);
    if (parsed.filter() != null) {
      RecordFilter.compile(parsed.filter()); // its 400 now, not once the job has started
    }
    return parsed;
  }
}
