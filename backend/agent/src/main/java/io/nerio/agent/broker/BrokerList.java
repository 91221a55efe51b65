package io.nerio.agent.broker;

import java.util.List;

/** The brokers of a cluster with what each one holds, and the cluster's totals. */
public record BrokerList(List<Broker> brokers, Totals totals) {

  /**
   * A broker the cluster names, or one that replicas are assigned to but that is not registered now (stopped):
   * then host and port are null and it is not reachable. The counts are partitions; {@code underReplicated}
   * counts those it leads, as Kafka's own metric of that name does.
   */
  public record Broker(int id, String host, Integer port, String rack, int leaders, int replicas, int underReplicated,
      boolean reachable, List<LogDir> logDirs) {}

  /** A log folder; the byte counts are null where the broker does not report them. */
  public record LogDir(String path, long size, Long usableBytes, Long totalBytes) {}

  /** {@code size} is the bytes of every replica on every reachable broker. */
  public record Totals(long size, int partitions, int underReplicated, int offline) {}
}
