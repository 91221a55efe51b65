package io.nerio.agent.kafka;

import io.nerio.agent.core.Deadline;

import java.util.Collection;
import java.util.LinkedHashMap;
import java.util.Map;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.ListOffsetsOptions;
import org.apache.kafka.clients.admin.ListOffsetsResult;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.common.TopicPartition;

/** The argument of a batched {@code listOffsets}: one position asked of every partition. */
public final class OffsetRequests {
  private OffsetRequests() {}

  public static Map<TopicPartition, OffsetSpec> at(Collection<TopicPartition> partitions, OffsetSpec position) {
    Map<TopicPartition, OffsetSpec> request = new LinkedHashMap<>();
    partitions.forEach(tp -> request.put(tp, position));
    return request;
  }

  /** One batched request for the position of every partition, within what is left of the deadline. */
  public static ListOffsetsResult send(Admin admin, Collection<TopicPartition> partitions, OffsetSpec position,
      Deadline deadline) {
    return admin.listOffsets(at(partitions, position), deadline.limit(new ListOffsetsOptions()));
  }
}
