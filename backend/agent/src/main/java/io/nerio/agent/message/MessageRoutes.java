package io.nerio.agent.message;

import io.nerio.agent.http.Router;

/** The message endpoints of a topic: browse, produce, the live tail, search, export and import. */
public final class MessageRoutes {
  private MessageRoutes() {}

  public static void register(Router router, MessageService messages, SearchService search, ImportService imports) {
    String base = "/api/v1/clusters/{clusterId}/topics/{topic}/messages";
    router
        .get(base, ex -> ex.ok(messages.browse(ex.path("clusterId"), ex.path("topic"), BrowseQuery.parse(ex::query))))
        .post(base, ex -> ex.ok(messages.produce(ex.path("clusterId"), ex.path("topic"), ex.body(ProduceRequest.class))))
        .stream(base + "/stream", (ex, stream) -> messages.tail(ex.path("clusterId"), ex.path("topic"),
            BrowseQuery.partition(ex.query("partition")), stream))
        .stream(base + "/search", (ex, stream) -> search.search(ex.path("clusterId"), ex.path("topic"),
            SearchQuery.parse(ex::query), stream))
        .stream(base + "/export", (ex, stream) -> search.export(ex.path("clusterId"), ex.path("topic"),
            SearchQuery.parseUnlimited(ex::query), format(ex.query("format")), stream::attachment, stream::isOpen))
        .postStream(base + "/import", "application/x-ndjson", ex -> ex.ok(imports.importRecords(ex.path("clusterId"),
            ex.path("topic"), ImportOptions.of(ex.query("lines"), ex.queryBoolean("keepPartition", false)),
            ex.bodyStream())));
  }

  private static SearchService.Format format(String raw) {
    if (raw == null || raw.isBlank()) {
      return SearchService.Format.NDJSON;
    }
    return switch (raw.trim().toLowerCase(java.util.Locale.ROOT)) {
      case "ndjson" -> SearchService.Format.NDJSON;
      case "csv" -> SearchService.Format.CSV;
      default -> throw io.nerio.agent.core.Problem.badRequest("The export format “" + raw + "” is not known; use ndjson or csv.");
    };
  }
}
