package io.nerio.agent.topic;

import java.util.List;
import java.util.Map;

/** Request bodies of the topic endpoints. Every field may be null; the service says what is missing. */
public final class TopicRequests {
  private TopicRequests() {}

  public record CreateTopic(String name, Integer partitions, Integer replicationFactor, Map<String, String> configs) {}

  public record ConfigUpdate(Map<String, String> set, List<String> reset) {}

  public record AddPartitions(Integer totalCount) {}

  /** {@code copyMessages}, for a rename: copy the messages first, and delete the source only once that is done. */
  public record NewName(String newName, Boolean copyMessages) {}

  /** {@code deleteSource}: the copy is a rename's, and the source goes once every message has been copied. */
  public record StartCopy(String source, String target, Boolean deleteSource) {
    public StartCopy(String source, String target) {
      this(source, target, null);
    }

    boolean deletesSource() {
      return Boolean.TRUE.equals(deleteSource);
    }
  }

  /** What a configuration change applied, after a key named in both lists was settled. */
  public record ConfigUpdateResult(String name, List<String> set, List<String> reset) {}
}
