package io.nerio.agent.message;

import com.fasterxml.jackson.databind.JsonNode;
import java.util.List;

/**
 * Records of a topic to send again. Which records: {@code records} (partitions and offsets) or {@code query} (the
 * search's query keys as a JSON object), exactly one. Where: {@code target} (a topic, the same one allowed) or
 * {@code targetFromHeader} (the header whose value names each record's topic: a redrive), exactly one; a redrive
 * may be a {@code dryRun}. {@code keepPartition} and {@code keepTimestamp} default to false; {@code headers}
 * removes headers by name, then adds new ones.
 */
public record RepublishRequest(
    List<RecordAt> records,
    JsonNode query,
    String target,
    String targetFromHeader,
    Boolean keepPartition,
    Boolean keepTimestamp,
    HeaderEdits headers,
    Boolean dryRun) {

  /** One record of the source topic. */
  public record RecordAt(Integer partition, Long offset) {}

  /** Every header named in {@code remove} goes, then each of {@code add} is appended; both optional. */
  public record HeaderEdits(List<MessageHeader> add, List<String> remove) {}
}
