package io.nerio.agent.message;

import io.nerio.agent.message.RecordJob.MissingTopic;
import io.nerio.agent.message.RecordJob.RecordFailure;
import io.nerio.agent.message.RecordJob.RecordPlace;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * What became of the records a job or a dry run went through: counts, and the first few records of each kind, so
 * that the answer stays small whatever the number of records. Written from the reading and the producer's threads.
 */
final class RecordTally {
  static final int KEPT_FAILURES = 100;
  static final int KEPT_SKIPPED = 1_000;

  private final Map<String, Long> targets = new TreeMap<>();
  private final List<RecordFailure> failures = new ArrayList<>();
  private final List<MissingTopic> missingTopic = new ArrayList<>();
  private final List<RecordPlace> noHeader = new ArrayList<>();
  private long failed;
  private long missingTopicTotal;
  private long noHeaderTotal;

  synchronized void routed(String topic) {
    targets.merge(topic, 1L, Long::sum);
  }

  synchronized void failed(int partition, long offset, String message) {
    failed++;
    if (failures.size() < KEPT_FAILURES) {
      failures.add(new RecordFailure(partition, offset, message));
    }
  }

  synchronized void missingTopic(int partition, long offset, String topic) {
    missingTopicTotal++;
    if (missingTopic.size() < KEPT_SKIPPED) {
      missingTopic.add(new MissingTopic(partition, offset, topic));
    }
  }

  synchronized void noHeader(int partition, long offset) {
    noHeaderTotal++;
    if (noHeader.size() < KEPT_SKIPPED) {
      noHeader.add(new RecordPlace(partition, offset));
    }
  }

  synchronized long failed() {
    return failed;
  }

  synchronized long skipped() {
    return missingTopicTotal + noHeaderTotal;
  }

  synchronized long missingTopicTotal() {
    return missingTopicTotal;
  }

  synchronized long noHeaderTotal() {
    return noHeaderTotal;
  }

  synchronized Map<String, Long> targets() {
    return java.util.Collections.unmodifiableMap(new TreeMap<>(targets));
  }

  synchronized List<RecordFailure> failures() {
    return List.copyOf(failures);
  }

  synchronized List<MissingTopic> missingTopics() {
    return List.copyOf(missingTopic);
  }

  synchronized List<RecordPlace> noHeaders() {
    return List.copyOf(noHeader);
  }
}
