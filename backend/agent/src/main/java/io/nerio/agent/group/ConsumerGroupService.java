package io.nerio.agent.group;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Page;
import io.nerio.agent.core.PageRequest;
import io.nerio.agent.core.Problem;
import io.nerio.agent.group.ConsumerGroupDetail.GroupMember;
import io.nerio.agent.group.ConsumerGroupDetail.GroupPartition;
import io.nerio.agent.group.ConsumerGroupDetail.TopicPartitionRef;
import io.nerio.agent.group.OffsetReset.Plan;
import io.nerio.agent.group.TopicConsumerGroups.TopicConsumerGroup;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.TopicLookup;
import io.nerio.agent.kafka.TopicNames;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Comparator;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.SortedSet;
import java.util.TreeSet;
import java.util.function.Function;
import java.util.stream.Collectors;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.ConsumerGroupDescription;
import org.apache.kafka.clients.admin.DeleteConsumerGroupOffsetsOptions;
import org.apache.kafka.clients.admin.DeleteConsumerGroupsOptions;
import org.apache.kafka.clients.admin.GroupListing;
import org.apache.kafka.clients.admin.ListConsumerGroupOffsetsResult;
import org.apache.kafka.clients.admin.ListGroupsOptions;
import org.apache.kafka.clients.admin.MemberDescription;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.common.GroupState;
import org.apache.kafka.common.GroupType;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.errors.GroupIdNotFoundException;
import org.apache.kafka.common.errors.GroupNotEmptyException;
import org.apache.kafka.common.errors.GroupSubscribedToTopicException;

/**
 * The consumer groups of a cluster: the paged list, one group, the groups of one topic, deleting groups and
 * offsets, and offset resets ({@link GroupOffsetReset}). Every answer sends its Kafka requests batched (one per kind for a whole page,
 * never one per group) and under one deadline.
 */
public final class ConsumerGroupService {
  static final Duration TIMEOUT = Duration.ofSeconds(15);
  /**
   * The groups whose offsets {@link #forTopic} reads, the first by id; a cluster with more answers
   * {@code truncated}. Their offsets on the topic come in one batched request per coordinator; bench/groups.sh
   * measures what that costs at this size.
   */
  public static final int TOPIC_SCAN_LIMIT = 10_000;

  @FunctionalInterface
  private interface Work<T> {
    T apply(Admin admin, Deadline deadline) throws Exception;
  }

  private final ClusterAccess access;
  private final int topicScanLimit;

  public ConsumerGroupService(ClusterAccess access) {
    this(access, TOPIC_SCAN_LIMIT);
  }

  ConsumerGroupService(ClusterAccess access, int topicScanLimit) {
    this.access = access;
    this.topicScanLimit = topicScanLimit;
  }

  public Page<ConsumerGroupSummary> list(String clusterId, PageRequest request) {
    return withAdmin(clusterId, (admin, deadline) -> listPage(admin, request, deadline));
  }

  public ConsumerGroupDetail get(String clusterId, String groupId) {
    return withAdmin(clusterId, (admin, deadline) -> detail(admin, groupId, deadline));
  }

  public TopicConsumerGroups forTopic(String clusterId, String topic) {
    TopicNames.check(topic);
    return withAdmin(clusterId, (admin, deadline) -> consumersOf(admin, topic, topicScanLimit, deadline));
  }

  public void delete(String clusterId, String groupId) {
    withAdmin(clusterId, (admin, deadline) -> {
      try {
        deadline.await(admin.deleteConsumerGroups(List.of(groupId), deadline.limit(new DeleteConsumerGroupsOptions())).all());
      } catch (GroupNotEmptyException e) {
        throw new Problem(409, "“" + groupId + "” still has active consumers. Stop its consumers first, then delete"
            + " the group.", "Group has members", e);
      } catch (GroupIdNotFoundException e) {
        throw groupNotFound(groupId, e);
      }
      return null;
    });
  }

  public void deleteOffsets(String clusterId, String groupId, String topic) {
    if (topic == null || topic.isBlank()) {
      throw Problem.badRequest("Name the topic whose offsets to delete in the query parameter “topic”.");
    }
    TopicNames.check(topic);
    withAdmin(clusterId, (admin, deadline) -> {
      Set<TopicPartition> partitions = GroupRequests.committed(GroupRequests.committedAsync(admin, List.of(groupId), null, deadline), groupId, deadline)
          .keySet().stream().filter(tp -> tp.topic().equals(topic)).collect(Collectors.toSet());
      if (partitions.isEmpty()) {
        throw Problem.notFound("“" + groupId + "” has no committed offsets on “" + topic + "”; there is nothing to"
            + " delete.");
      }
      try {
        deadline.await(admin.deleteConsumerGroupOffsets(groupId, partitions,
            deadline.limit(new DeleteConsumerGroupOffsetsOptions())).all());
      } catch (GroupSubscribedToTopicException | GroupNotEmptyException e) {
        throw new Problem(409, "“" + groupId + "” is still consuming “" + topic + "”. Stop its consumers first, then"
            + " delete its offsets on the topic.", "Group has members", e);
      } catch (GroupIdNotFoundException e) {
        throw groupNotFound(groupId, e);
      }
      return null;
    });
  }

  public ResetOffsetsResult resetOffsets(String clusterId, String groupId, ResetOffsetsRequest request) {
    Plan plan = OffsetReset.plan(request);
    return withAdmin(clusterId, (admin, deadline) -> GroupOffsetReset.run(admin, groupId, plan, deadline));
  }

  // --- list ---

  private static Page<ConsumerGroupSummary> listPage(Admin admin, PageRequest request, Deadline deadline) throws Exception {
    String needle = request.search() == null ? null : request.search().toLowerCase(Locale.ROOT);
    List<GroupListing> matching = consumerGroups(deadline.await(listGroupsAsync(admin, deadline))).stream()
        .filter(g -> needle == null || g.groupId().toLowerCase(Locale.ROOT).contains(needle))
        .toList();
    Page<GroupListing> page = Page.of(matching, request);
    List<String> ids = page.content().stream().map(GroupListing::groupId).toList();
    if (ids.isEmpty()) {
      return new Page<>(List.of(), page.totalElements(), page.page(), page.size());
    }

    Map<String, KafkaFuture<ConsumerGroupDescription>> describing = GroupRequests.describeAsync(admin, ids, deadline);
    ListConsumerGroupOffsetsResult committing = GroupRequests.committedAsync(admin, ids, null, deadline);
    Map<String, ConsumerGroupDescription> descriptions = GroupRequests.described(describing, deadline);
    Map<String, Map<TopicPartition, Long>> committed = new HashMap<>();
    for (String id : ids) {
      committed.put(id, GroupRequests.committed(committing, id, deadline));
    }
    Set<TopicPartition> withOffsets = new TreeSet<>(GroupRequests.BY_TOPIC_PARTITION);
    committed.values().forEach(offsets -> withOffsets.addAll(offsets.keySet()));
    Map<TopicPartition, Long> ends = TopicLookup.offsets(admin, withOffsets, OffsetSpec.latest(), deadline).get();

    List<ConsumerGroupSummary> rows = new ArrayList<>();
    for (GroupListing listing : page.content()) {
      String id = listing.groupId();
      ConsumerGroupDescription description = descriptions.get(id);
      Map<TopicPartition, Long> offsets = committed.get(id);
      Set<String> topics = new TreeSet<>();
      offsets.keySet().forEach(tp -> topics.add(tp.topic()));
      GroupRequests.owners(description).keySet().forEach(tp -> topics.add(tp.topic()));
      rows.add(new ConsumerGroupSummary(id, type(description, listing), state(description, listing),
          description == null ? 0 : description.members().size(), topics.size(), totalLag(offsets, ends)));
    }
    return new Page<>(rows, page.totalElements(), page.page(), page.size());
  }

  private static KafkaFuture<Collection<GroupListing>> listGroupsAsync(Admin admin, Deadline deadline) {
    return admin.listGroups(deadline.limit(ListGroupsOptions.forConsumerGroups())).all();
  }

  /**
   * The consumer groups of both protocols, by id. Share, streams and Connect groups are not consumer groups;
   * the broker leaves them out, and so does this filter for a broker that ignores the request's types.
   */
  private static List<GroupListing> consumerGroups(Collection<GroupListing> listed) {
    return listed.stream()
        .filter(g -> g.type().map(t -> t == GroupType.CLASSIC || t == GroupType.CONSUMER).orElse(true))
        .filter(g -> g.protocol() == null || g.protocol().isEmpty() || g.protocol().equals("consumer"))
        .sorted(Comparator.comparing(GroupListing::groupId))
        .toList();
  }

  // --- one group ---

  private static ConsumerGroupDetail detail(Admin admin, String groupId, Deadline deadline) throws Exception {
    Map<String, KafkaFuture<ConsumerGroupDescription>> describing = GroupRequests.describeAsync(admin, List.of(groupId), deadline);
    ListConsumerGroupOffsetsResult committing = GroupRequests.committedAsync(admin, List.of(groupId), null, deadline);
    ConsumerGroupDescription description = GroupRequests.described(describing, deadline).get(groupId);
    Map<TopicPartition, Long> committed = GroupRequests.committed(committing, groupId, deadline);
    // A classic coordinator reports an id it does not know as a DEAD group rather than as missing.
    if (description == null || (description.groupState() == GroupState.DEAD && committed.isEmpty())) {
      throw groupNotFound(groupId, null);
    }

    Map<TopicPartition, MemberDescription> owners = GroupRequests.owners(description);
    SortedSet<TopicPartition> partitions = new TreeSet<>(GroupRequests.BY_TOPIC_PARTITION);
    partitions.addAll(committed.keySet());
    partitions.addAll(owners.keySet());
    TopicLookup.Pending starting = TopicLookup.offsets(admin, partitions, OffsetSpec.earliest(), deadline);
    TopicLookup.Pending ending = TopicLookup.offsets(admin, partitions, OffsetSpec.latest(), deadline);
    Map<TopicPartition, Long> starts = starting.get();
    Map<TopicPartition, Long> ends = ending.get();

    List<GroupPartition> rows = new ArrayList<>();
    long totalLag = 0;
    for (TopicPartition tp : partitions) {
      Long offset = committed.get(tp);
      Long lag = lag(offset, ends.get(tp));
      totalLag += lag == null ? 0 : lag;
      MemberDescription owner = owners.get(tp);
      rows.add(new GroupPartition(tp.topic(), tp.partition(), offset, starts.get(tp), ends.get(tp), lag,
          owner == null ? null : owner.consumerId(), owner == null ? null : owner.clientId(),
          owner == null ? null : owner.host()));
    }
    List<GroupMember> members = description.members().stream()
        .map(m -> new GroupMember(m.consumerId(), m.clientId(), m.host(), m.groupInstanceId().orElse(null),
            m.assignment().topicPartitions().stream().sorted(GroupRequests.BY_TOPIC_PARTITION)
                .map(tp -> new TopicPartitionRef(tp.topic(), tp.partition())).toList()))
        .toList();
    String assignor = description.partitionAssignor();
    return new ConsumerGroupDetail(groupId, state(description, null), type(description, null),
        assignor == null || assignor.isEmpty() ? null : assignor,
        description.coordinator() == null ? null : description.coordinator().id(), totalLag, members, rows);
  }

  // --- the groups of one topic ---

  private static TopicConsumerGroups consumersOf(Admin admin, String topic, int scanLimit, Deadline deadline)
      throws Exception {
    KafkaFuture<Collection<GroupListing>> listing = listGroupsAsync(admin, deadline);
    List<TopicPartition> partitions = GroupRequests.topicPartitions(admin, topic, deadline);
    TopicLookup.Pending ending = TopicLookup.offsets(admin, partitions, OffsetSpec.latest(), deadline);
    List<GroupListing> groups = consumerGroups(deadline.await(listing));
    boolean truncated = groups.size() > scanLimit;
    if (truncated) {
      groups = groups.subList(0, scanLimit);
    }
    Map<TopicPartition, Long> ends = ending.get();
    if (groups.isEmpty()) {
      return new TopicConsumerGroups(List.of(), truncated);
    }

    // Only this topic's partitions are asked for, which keeps the answer small whatever else the groups consume.
    List<String> ids = groups.stream().map(GroupListing::groupId).toList();
    ListConsumerGroupOffsetsResult committing = GroupRequests.committedAsync(admin, ids, partitions, deadline);
    Map<String, Map<TopicPartition, Long>> consuming = new LinkedHashMap<>();
    for (String id : ids) {
      Map<TopicPartition, Long> offsets = GroupRequests.committed(committing, id, deadline);
      if (!offsets.isEmpty()) {
        consuming.put(id, offsets);
      }
    }
    if (consuming.isEmpty()) {
      return new TopicConsumerGroups(List.of(), truncated);
    }
    Map<String, GroupListing> listings = groups.stream().collect(Collectors.toMap(GroupListing::groupId, Function.identity()));
    Map<String, ConsumerGroupDescription> descriptions =
        GroupRequests.described(GroupRequests.describeAsync(admin, consuming.keySet(), deadline), deadline);
    List<TopicConsumerGroup> rows = new ArrayList<>();
    consuming.forEach((id, offsets) -> {
      ConsumerGroupDescription description = descriptions.get(id);
      rows.add(new TopicConsumerGroup(id, state(description, listings.get(id)),
          description == null ? 0 : description.members().size(), offsets.size(), totalLag(offsets, ends)));
    });
    return new TopicConsumerGroups(rows, truncated);
  }

  private static long totalLag(Map<TopicPartition, Long> committed, Map<TopicPartition, Long> ends) {
    long total = 0;
    for (Map.Entry<TopicPartition, Long> entry : committed.entrySet()) {
      Long lag = lag(entry.getValue(), ends.get(entry.getKey()));
      total += lag == null ? 0 : lag;
    }
    return total;
  }

  /** Null without a committed offset; never below 0 (an offset past the end is left by a truncated or re-made topic). */
  private static Long lag(Long committed, Long end) {
    return committed == null || end == null ? null : Math.max(0, end - committed);
  }

  /** The group's Kafka group type, CLASSIC or CONSUMER; not its protocol type, which is "consumer" for classic groups. */
  private static String type(ConsumerGroupDescription description, GroupListing listing) {
    if (description != null && description.type() != null) {
      return description.type().name();
    }
    return listing == null ? null : listing.type().map(GroupType::name).orElse(null);
  }

  private static String state(ConsumerGroupDescription description, GroupListing listing) {
    if (description != null && description.groupState() != null) {
      return description.groupState().name();
    }
    if (listing != null && listing.groupState().isPresent()) {
      return listing.groupState().get().name();
    }
    return description == null ? GroupState.DEAD.name() : GroupState.UNKNOWN.name();
  }

  private static Problem groupNotFound(String groupId, Throwable cause) {
    return new Problem(404, "There is no consumer group “" + groupId + "” on this cluster; it may have been deleted.",
        "Group not found", cause);
  }

  private <T> T withAdmin(String clusterId, Work<T> work) {
    return access.admin(clusterId, TIMEOUT, admin -> work.apply(admin, new Deadline(TIMEOUT)));
  }
}
