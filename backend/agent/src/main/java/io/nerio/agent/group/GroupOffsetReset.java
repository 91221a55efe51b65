package io.nerio.agent.group;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Problem;
import io.nerio.agent.group.OffsetReset.LogRange;
import io.nerio.agent.group.OffsetReset.Plan;
import io.nerio.agent.group.OffsetReset.Strategy;
import io.nerio.agent.group.ResetOffsetsResult.OffsetChange;
import io.nerio.agent.kafka.TopicLookup;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.SortedSet;
import java.util.TreeSet;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.AlterConsumerGroupOffsetsOptions;
import org.apache.kafka.clients.admin.ConsumerGroupDescription;
import org.apache.kafka.clients.admin.ListConsumerGroupOffsetsResult;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.clients.consumer.OffsetAndMetadata;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.errors.FencedMemberEpochException;
import org.apache.kafka.common.errors.GroupNotEmptyException;
import org.apache.kafka.common.errors.StaleMemberEpochException;
import org.apache.kafka.common.errors.UnknownMemberIdException;

/**
 * One offset reset of a group, run: its scope (one partition, a topic, or every partition the group has), the
 * logs' ranges, the new offsets that {@link OffsetReset} plans and clamps, and the commit unless it is a preview.
 */
final class GroupOffsetReset {
  private GroupOffsetReset() {}

  static ResetOffsetsResult run(Admin admin, String groupId, Plan plan, Deadline deadline) throws Exception {
    Map<String, KafkaFuture<ConsumerGroupDescription>> describing =
        GroupRequests.describeAsync(admin, List.of(groupId), deadline);
    ListConsumerGroupOffsetsResult committing = GroupRequests.committedAsync(admin, List.of(groupId), null, deadline);
    List<TopicPartition> topicPartitions =
        plan.topic() == null ? null : GroupRequests.topicPartitions(admin, plan.topic(), deadline);
    // A group that does not exist yet may be given its first positions; it has no members.
    ConsumerGroupDescription description = GroupRequests.described(describing, deadline).get(groupId);
    int members = description == null ? 0 : description.members().size();
    if (!plan.dryRun() && members > 0) {
      throw activeMembers(groupId, members, null);
    }
    Map<TopicPartition, Long> committed = GroupRequests.committed(committing, groupId, deadline);

    SortedSet<TopicPartition> scope = new TreeSet<>(GroupRequests.BY_TOPIC_PARTITION);
    if (topicPartitions == null) {
      scope.addAll(committed.keySet());
      scope.addAll(GroupRequests.owners(description).keySet());
    } else if (plan.partition() == null) {
      scope.addAll(topicPartitions);
    } else {
      TopicLookup.requirePartition(plan.topic(), plan.partition(), topicPartitions.size());
      scope.add(new TopicPartition(plan.topic(), plan.partition()));
    }
    if (plan.strategy() == Strategy.SHIFT_BY) {
      scope.retainAll(committed.keySet());
    }
    if (scope.isEmpty()) {
      return new ResetOffsetsResult(List.of());
    }

    TopicLookup.Pending timed = plan.strategy() == Strategy.TIMESTAMP
        ? TopicLookup.offsets(admin, scope, OffsetSpec.forTimestamp(plan.value()), deadline)
        : null;
    Map<TopicPartition, TopicLookup.OffsetRange> ranges = TopicLookup.ranges(admin, scope, deadline);
    Map<TopicPartition, Long> atTime = timed == null ? Map.of() : timed.get();

    List<OffsetChange> changes = new ArrayList<>();
    Map<TopicPartition, OffsetAndMetadata> commits = new LinkedHashMap<>();
    for (TopicPartition tp : scope) {
      TopicLookup.OffsetRange range = ranges.get(tp);
      if (!range.known() && topicPartitions != null) {
        // The topic was described just now: the partition is there but cannot tell its range.
        throw new Problem(503, "Partition " + tp.partition() + " of “" + tp.topic() + "” has no leader just now, so"
            + " its offsets cannot be reset. Try again once the cluster has recovered.", "Partition offline");
      }
      if (!range.known()) {
        continue; // its topic is gone: there is no range to put an offset in
      }
      OffsetChange change = OffsetReset.change(plan, tp, committed.get(tp),
          new LogRange(range.begin(), range.end(), atTime.get(tp)));
      if (change != null) {
        changes.add(change);
        commits.put(tp, new OffsetAndMetadata(change.newOffset()));
      }
    }
    if (!plan.dryRun() && !commits.isEmpty()) {
      try {
        deadline.await(admin.alterConsumerGroupOffsets(groupId, commits,
            deadline.limit(new AlterConsumerGroupOffsetsOptions())).all());
      } catch (UnknownMemberIdException | GroupNotEmptyException | StaleMemberEpochException
          | FencedMemberEpochException e) {
        // Consumers joined after the check above.
        throw activeMembers(groupId, 0, e);
      }
    }
    return new ResetOffsetsResult(changes);
  }

  private static Problem activeMembers(String groupId, int members, Throwable cause) {
    String who = members == 1 ? "an active consumer" : members > 1 ? members + " active consumers" : "active consumers";
    return new Problem(409, "“" + groupId + "” has " + who + ", and Kafka moves the offsets of a group only while"
        + " none is connected. Stop its consumers, then apply the reset; a preview works meanwhile.", "Group has members",
        cause);
  }
}
