package io.nerio.agent.group;

import static org.junit.jupiter.api.Assertions.assertEquals;

import io.nerio.agent.group.ConsumerGroupDetail.GroupPartition;
import io.nerio.agent.group.LagHistory.LagSample;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;

/** The sampling window of the lag charts: a sample per read, kept 15 minutes, then dropped with the group. */
class LagHistoryTest {
  private static final Instant START = Instant.parse("2026-12-16T10:00:00Z");

  /** A clock the test moves, in epoch milliseconds. */
  private static final class Hands implements java.util.function.LongSupplier {
    Instant now = START;

    @Override
    public long getAsLong() {
      return now.toEpochMilli();
    }

    void advance(Duration by) {
      now = now.plus(by);
    }
  }

  private static ConsumerGroupDetail detail(String group, long total, Object... topicPartitionLag) {
    List<GroupPartition> partitions = new ArrayList<>();
    for (int i = 0; i < topicPartitionLag.length; i += 2) {
      partitions.add(new GroupPartition((String) topicPartitionLag[i], i / 2, 0L, 0L, 0L, (Long) topicPartitionLag[i + 1],
          null, null, null));
    }
    return new ConsumerGroupDetail(group, "Stable", "CONSUMER", "range", 1, total, List.of(), partitions);
  }

  private static List<Long> times(LagHistory history, String group) {
    return history.samples("c1", group).samples().stream().map(s -> (s.time() - START.toEpochMilli()) / 60_000).toList();
  }

  @Test
  void sumsTheLagPerTopicAndCountsAPartitionWithoutOneAsNothing() {
    LagHistory history = new LagHistory(new Hands());
    history.record("c1", detail("g", 12, "orders", 5L, "orders", 4L, "audit", 3L, "audit", null));
    LagSample sample = history.samples("c1", "g").samples().get(0);
    assertEquals(new LagSample(START.toEpochMilli(), 12, Map.of("audit", 3L, "orders", 9L)), sample);
  }

  @Test
  void keepsFifteenMinutesOfSamplesAndDropsAGroupNobodyReadsForThatLong() {
    Hands clock = new Hands();
    LagHistory history = new LagHistory(clock);
    // minute: action (a read of g, a read of h, or only time passing)
    Object[][] steps = {
        {0, "g", List.of(0L)},
        {5, "g", List.of(0L, 5L)},
        {14, "h", List.of(0L, 5L)},
        {15, "g", List.of(0L, 5L, 15L)},
        {16, null, List.of(5L, 15L)},
        {20, "g", List.of(5L, 15L, 20L)},
        {30, null, List.of(15L, 20L)},
        {35, null, List.of(20L)},
        {36, null, List.of()},
    };
    int at = 0;
    for (Object[] step : steps) {
      clock.advance(Duration.ofMinutes((int) step[0] - at));
      at = (int) step[0];
      if (step[1] != null) {
        history.record("c1", detail((String) step[1], at, "t", (long) at));
      }
      assertEquals(step[2], times(history, "g"), "minute " + at);
    }
    assertEquals(0, history.watched(), "nobody has looked for 15 minutes: nothing is kept");
    assertEquals(List.of(), history.samples("c2", "g").samples(), "another cluster's group of the same name");
  }

  @Test
  void aDeletedGroupLosesItsSamplesAndTheCountStaysBounded() {
    Hands clock = new Hands();
    LagHistory history = new LagHistory(clock);
    for (int i = 0; i < LagHistory.MAX_SAMPLES + 5; i++) {
      history.record("c1", detail("g", i));
    }
    List<LagSample> kept = history.samples("c1", "g").samples();
    assertEquals(LagHistory.MAX_SAMPLES, kept.size());
    assertEquals(5, kept.get(0).totalLag(), "the oldest go first");
    history.forget("c1", "g");
    assertEquals(List.of(), history.samples("c1", "g").samples());
  }
}
