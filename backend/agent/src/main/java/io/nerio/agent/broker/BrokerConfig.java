package io.nerio.agent.broker;

import java.util.List;
import java.util.Map;

/** A broker's configuration, or the cluster-wide default, and the bodies of a change to it. */
public record BrokerConfig(List<Entry> entries) {

  /** {@code source} is Kafka's name for where the value comes from; a sensitive value is always null. */
  public record Entry(String name, String value, String source, boolean readOnly, boolean sensitive) {}

  /** Every field may be null; the service says what is missing. */
  public record Update(Map<String, String> set, List<String> reset) {}

  /** The keys set and reset, after a key named in both lists was settled. */
  public record Applied(List<String> set, List<String> reset) {}
}
