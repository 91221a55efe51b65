package io.nerio.agent.group;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.TopicLookup;
import java.util.Collection;
import java.util.Comparator;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.ConsumerGroupDescription;
import org.apache.kafka.clients.admin.DescribeConsumerGroupsOptions;
import org.apache.kafka.clients.admin.ListConsumerGroupOffsetsOptions;
import org.apache.kafka.clients.admin.ListConsumerGroupOffsetsResult;
import org.apache.kafka.clients.admin.ListConsumerGroupOffsetsSpec;
import org.apache.kafka.clients.admin.MemberDescription;
import org.apache.kafka.clients.consumer.OffsetAndMetadata;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.errors.GroupIdNotFoundException;

/** The Kafka requests about groups that several answers send: descriptions, committed offsets, a topic's partitions. */
final class GroupRequests {
  private GroupRequests() {}

  static final Comparator<TopicPartition> BY_TOPIC_PARTITION =
      Comparator.comparing(TopicPartition::topic).thenComparingInt(TopicPartition::partition);

  static Map<String, KafkaFuture<ConsumerGroupDescription>> describeAsync(Admin admin, Collection<String> ids,
      Deadline deadline) {
    return admin.describeConsumerGroups(ids, deadline.limit(new DescribeConsumerGroupsOptions())).describedGroups();
  }

  /** The descriptions by id; a group that does not exist (any more) is left out. */
  static Map<String, ConsumerGroupDescription> described(Map<String, KafkaFuture<ConsumerGroupDescription>> futures,
      Deadline deadline) throws Exception {
    Map<String, ConsumerGroupDescription> descriptions = new HashMap<>();
    for (Map.Entry<String, KafkaFuture<ConsumerGroupDescription>> entry : futures.entrySet()) {
      try {
        descriptions.put(entry.getKey(), deadline.await(entry.getValue()));
      } catch (GroupIdNotFoundException e) {
        // deleted since it was listed, or never there
      }
    }
    return descriptions;
  }

  /** One request for many groups; {@code partitions} null asks for every committed offset. */
  static ListConsumerGroupOffsetsResult committedAsync(Admin admin, Collection<String> ids,
      Collection<TopicPartition> partitions, Deadline deadline) {
    Map<String, ListConsumerGroupOffsetsSpec> wanted = new LinkedHashMap<>();
    for (String id : ids) {
      ListConsumerGroupOffsetsSpec group = new ListConsumerGroupOffsetsSpec();
      wanted.put(id, partitions == null ? group : group.topicPartitions(partitions));
    }
    return admin.listConsumerGroupOffsets(wanted, deadline.limit(new ListConsumerGroupOffsetsOptions()));
  }

  /** The committed offsets of one group; partitions without one are left out. */
  static Map<TopicPartition, Long> committed(ListConsumerGroupOffsetsResult result, String groupId,
      Deadline deadline) throws Exception {
    Map<TopicPartition, OffsetAndMetadata> offsets;
    try {
      offsets = deadline.await(result.partitionsToOffsetAndMetadata(groupId));
    } catch (GroupIdNotFoundException e) {
      return Map.of();
    }
    Map<TopicPartition, Long> committed = new HashMap<>();
    offsets.forEach((tp, offset) -> {
      if (offset != null && offset.offset() >= 0) {
        committed.put(tp, offset.offset());
      }
    });
    return committed;
  }

  static Map<TopicPartition, MemberDescription> owners(ConsumerGroupDescription description) {
    Map<TopicPartition, MemberDescription> owners = new HashMap<>();
    if (description != null) {
      for (MemberDescription member : description.members()) {
        member.assignment().topicPartitions().forEach(tp -> owners.put(tp, member));
      }
    }
    return owners;
  }

  /** Every partition of a topic; a missing topic is a 404 naming it. */
  static List<TopicPartition> topicPartitions(Admin admin, String topic, Deadline deadline) throws Exception {
    return TopicLookup.partitions(TopicLookup.describe(admin, topic, deadline, () -> new Problem(404,
        "There is no topic “" + topic + "” on this cluster; it may have been deleted.", "Topic not found")));
  }
}
