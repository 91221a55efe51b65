package io.nerio.agent.cluster;

import com.fasterxml.jackson.annotation.JsonProperty;
import java.util.List;

/** Live state of one cluster. */
public record ClusterOverview(
    String kafkaClusterId,
    Integer controllerId,
    int brokerCount,
    List<ClusterBroker> brokers,
    List<ClusterController> controllers,
    List<ClusterConfigEntry> configs) {

  public record ClusterBroker(int id, String host, int port, String rack, boolean controller) {}

  /** Host and port are null when the quorum does not publish them. */
  public record ClusterController(int id, String host, Integer port, boolean leader) {}

  /** A sensitive entry never carries its value. */
  public record ClusterConfigEntry(
      String name,
      String value,
      boolean readOnly,
      boolean sensitive,
      @JsonProperty("isDefault") boolean isDefault) {}
}
