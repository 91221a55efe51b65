package io.nerio.agent.topic;

import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.core.Deadline;
import io.nerio.agent.kafka.TopicLookup;
import io.nerio.agent.kafka.TopicNames;
import io.nerio.agent.kafka.TopicLookup.OffsetRange;
import java.time.Duration;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.TreeMap;
import org.apache.kafka.clients.admin.DeleteRecordsOptions;
import org.apache.kafka.clients.admin.DeletedRecords;
import org.apache.kafka.clients.admin.RecordsToDelete;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.TopicPartition;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** Deletes a topic's oldest records: each partition's log then starts at the offset given. */
public final class RecordDeletion {
  private static final Logger log = LoggerFactory.getLogger(RecordDeletion.class);
  static final Duration LIMIT = Duration.ofSeconds(30);

  private final ClusterAccess access;

  private static final String DOES_NOT = "delete its records";

  public RecordDeletion(ClusterAccess access) {
    this.access = access;
  }

  /**
   * {@code before} maps partition numbers (as text, the JSON keys) to the first offset to keep, which must lie
   * between the partition's log start and end; the answer maps them to the new log starts.
   */
  public Map<String, Long> deleteBefore(String clusterId, String topic, Map<String, Long> before) {
    // Deleting the offsets topic's records would lose every group's committed offsets.
    if (TopicNames.isReserved(TopicNames.check(topic))) {
      throw TopicNames.internal(topic, DOES_NOT);
    }
    if (before == null || before.isEmpty()) {
      throw Problem.badRequest("Name at least one partition and the offset to delete its records before.");
    }
    Map<TopicPartition, Long> offsets = new TreeMap<>(Comparator.comparingInt(TopicPartition::partition));
    before.forEach((key, offset) -> {
      int partition;
      try {
        partition = Integer.parseInt(key.strip());
      } catch (NumberFormatException e) {
        partition = -1;
      }
      if (partition < 0) {
        throw Problem.badRequest("“" + key + "” is not a partition number; the keys are partition numbers.");
      }
      if (offset == null) {
        throw Problem.badRequest("Partition " + partition + " has no offset; enter the first offset to keep.");
      }
      offsets.put(new TopicPartition(topic, partition), offset);
    });
    return access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(LIMIT);
      TopicDescription description = TopicErrors.describe(admin, topic, deadline);
      if (description.isInternal()) {
        throw TopicNames.internal(topic, DOES_NOT);
      }
      for (TopicPartition tp : offsets.keySet()) {
        if (tp.partition() >= description.partitions().size()) {
          throw Problem.badRequest("“" + topic + "” has no partition " + tp.partition() + "; it has "
              + description.partitions().size() + ". Nothing was deleted.");
        }
      }
      Map<TopicPartition, OffsetRange> ranges = TopicLookup.ranges(admin, offsets.keySet(), deadline);
      for (Map.Entry<TopicPartition, Long> e : offsets.entrySet()) {
        OffsetRange range = ranges.get(e.getKey());
        if (range == null || !range.known()) {
          throw new Problem(503, "Partition " + e.getKey().partition() + " of “" + topic
              + "” cannot tell its offsets just now, so nothing was deleted. Try again in a moment.", "Unavailable");
        }
        long start = range.begin();
        long end = range.end();
        if (e.getValue() < start || e.getValue() > end) {
          throw Problem.badRequest("Partition " + e.getKey().partition() + " of “" + topic + "” holds offsets "
              + start + " to " + end + ", so records can be deleted before an offset in that range only, not before "
              + e.getValue() + ". Nothing was deleted.");
        }
      }
      Map<TopicPartition, RecordsToDelete> deletes = new LinkedHashMap<>();
      offsets.forEach((tp, offset) -> deletes.put(tp, RecordsToDelete.beforeOffset(offset)));
      Map<TopicPartition, KafkaFuture<DeletedRecords>> results =
          admin.deleteRecords(deletes, deadline.limit(new DeleteRecordsOptions())).lowWatermarks();
      Map<String, Long> answer = new LinkedHashMap<>();
      for (TopicPartition tp : offsets.keySet()) {
        try {
          answer.put(Integer.toString(tp.partition()), deadline.await(results.get(tp)).lowWatermark());
        } catch (Exception e) {
          throw TopicErrors.translate(e, topic);
        }
      }
      log.info("deleted records of topic {} before {}", topic, offsets.values());
      return answer;
    });
  }
}
