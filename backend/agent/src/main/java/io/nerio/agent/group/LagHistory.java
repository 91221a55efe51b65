package io.nerio.agent.group;

import java.time.Duration;
import java.util.ArrayDeque;
import java.util.Deque;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.function.LongSupplier;

/**
 * The lag of the consumer groups someone is watching, for the group detail's charts. A sample is taken at each
 * read of a group's detail (the view's auto-refresh) and kept for 15 minutes; so a group nobody has read for
 * 15 minutes has no samples left and is dropped. Nothing is sampled in the background.
 */
public final class LagHistory {
  static final Duration WINDOW = Duration.ofMinutes(15);
  /** Far more than a 15-minute window holds at any refresh rate the console offers; a bound all the same. */
  static final int MAX_SAMPLES = 1_000;

  /** One look at a group: when (epoch milliseconds), its total lag and its lag per topic, topics in name order. */
  public record LagSample(long time, long totalLag, Map<String, Long> topics) {}

  /** The samples of the window, oldest first. */
  public record LagSamples(List<LagSample> samples) {}

  private record Key(String clusterId, String groupId) {}

  /** Epoch milliseconds now. */
  private final LongSupplier clock;
  // Reads of a group's detail are a few a minute: one lock for all is plenty.
  private final Map<Key, Deque<LagSample>> groups = new HashMap<>();

  public LagHistory(LongSupplier clock) {
    this.clock = clock;
  }

  /** Takes a sample of a detail just read. Partitions without a known lag count for nothing. */
  public synchronized void record(String clusterId, ConsumerGroupDetail detail) {
    Map<String, Long> topics = new TreeMap<>();
    for (ConsumerGroupDetail.GroupPartition p : detail.partitions()) {
      topics.merge(p.topic(), p.lag() == null ? 0L : p.lag(), Long::sum);
    }
    long now = clock.getAsLong();
    LagSample sample = new LagSample(now, detail.totalLag(), java.util.Collections.unmodifiableMap(topics));
    groups.compute(new Key(clusterId, detail.groupId()), (key, samples) -> {
      Deque<LagSample> kept = samples == null ? new ArrayDeque<>() : samples;
      kept.addLast(sample);
      while (kept.size() > MAX_SAMPLES) {
        kept.removeFirst();
      }
      return kept;
    });
    prune(now);
  }

  public synchronized LagSamples samples(String clusterId, String groupId) {
    prune(clock.getAsLong());
    Deque<LagSample> samples = groups.get(new Key(clusterId, groupId));
    return new LagSamples(samples == null ? List.of() : List.copyOf(samples));
  }

  /** A deleted group's samples go with it. */
  public synchronized void forget(String clusterId, String groupId) {
    groups.remove(new Key(clusterId, groupId));
  }

  /** How many groups have samples now. */
  synchronized int watched() {
    prune(clock.getAsLong());
    return groups.size();
  }

  private void prune(long now) {
    long oldest = now - WINDOW.toMillis();
    groups.values().removeIf(samples -> {
      while (!samples.isEmpty() && samples.peekFirst().time() < oldest) {
        samples.removeFirst();
      }
      return samples.isEmpty();
    });
  }
}
