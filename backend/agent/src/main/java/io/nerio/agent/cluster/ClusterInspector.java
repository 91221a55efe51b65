package io.nerio.agent.cluster;

import io.nerio.agent.cluster.ClusterOverview.ClusterBroker;
import io.nerio.agent.cluster.ClusterOverview.ClusterConfigEntry;
import io.nerio.agent.cluster.ClusterOverview.ClusterController;
import io.nerio.agent.core.Deadline;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.Config;
import org.apache.kafka.clients.admin.ConfigEntry;
import org.apache.kafka.clients.admin.DescribeClusterOptions;
import org.apache.kafka.clients.admin.DescribeClusterResult;
import org.apache.kafka.clients.admin.DescribeConfigsOptions;
import org.apache.kafka.clients.admin.DescribeMetadataQuorumOptions;
import org.apache.kafka.clients.admin.QuorumInfo;
import org.apache.kafka.clients.admin.RaftVoterEndpoint;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.Node;
import org.apache.kafka.common.config.ConfigResource;
import org.apache.kafka.common.errors.AuthorizationException;
import org.apache.kafka.common.errors.UnsupportedVersionException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** The Kafka calls behind the connection test and the overview, each within one deadline. */
final class ClusterInspector {
  private static final Logger log = LoggerFactory.getLogger(ClusterInspector.class);

  private ClusterInspector() {}

  record Identity(String clusterId, int brokerCount) {}

  static Identity identify(Admin admin, long timeoutMs) throws Exception {
    Deadline deadline = new Deadline(Duration.ofMillis(timeoutMs));
    DescribeClusterResult result = admin.describeCluster(new DescribeClusterOptions().timeoutMs(deadline.remainingMs()));
    String clusterId = deadline.await(result.clusterId());
    Collection<Node> nodes = deadline.await(result.nodes());
    return new Identity(clusterId, nodes.size());
  }

  static ClusterOverview overview(Admin admin, long timeoutMs) throws Exception {
    Deadline deadline = new Deadline(Duration.ofMillis(timeoutMs));
    DescribeClusterResult cluster = admin.describeCluster(new DescribeClusterOptions().timeoutMs(deadline.remainingMs()));
    KafkaFuture<QuorumInfo> quorumFuture =
        admin.describeMetadataQuorum(new DescribeMetadataQuorumOptions().timeoutMs(deadline.remainingMs())).quorumInfo();

    String clusterId = deadline.await(cluster.clusterId());
    List<Node> nodes = new ArrayList<>(deadline.await(cluster.nodes()));
    nodes.sort(Comparator.comparingInt(Node::id));

    // The broker configuration, read from the broker with the lowest id so that it is the same on every visit.
    KafkaFuture<Config> configFuture = null;
    ConfigResource resource = null;
    if (!nodes.isEmpty()) {
      resource = new ConfigResource(ConfigResource.Type.BROKER, Integer.toString(nodes.get(0).id()));
      configFuture = admin.describeConfigs(List.of(resource), new DescribeConfigsOptions().timeoutMs(deadline.remainingMs()))
          .values().get(resource);
    }

    // With bootstrap servers, describeCluster names a random broker as "controller"; the quorum knows the real one.
    QuorumInfo quorum = optional(deadline, quorumFuture, "the controller quorum");
    Integer controllerId = quorum != null && quorum.leaderId() >= 0 ? quorum.leaderId() : null;

    List<ClusterBroker> brokers = new ArrayList<>();
    for (Node node : nodes) {
      brokers.add(new ClusterBroker(node.id(), node.host(), node.port(), node.hasRack() ? node.rack() : null,
          controllerId != null && node.id() == controllerId));
    }

    List<ClusterController> controllers = new ArrayList<>();
    if (quorum != null) {
      Map<Integer, QuorumInfo.Node> published = quorum.nodes();
      for (QuorumInfo.ReplicaState voter : quorum.voters()) {
        QuorumInfo.Node node = published == null ? null : published.get(voter.replicaId());
        RaftVoterEndpoint endpoint = node == null || node.endpoints().isEmpty() ? null : node.endpoints().get(0);
        controllers.add(new ClusterController(voter.replicaId(), endpoint == null ? null : endpoint.host(),
            endpoint == null ? null : endpoint.port(), voter.replicaId() == quorum.leaderId()));
      }
      controllers.sort(Comparator.comparingInt(ClusterController::id));
    }

    List<ClusterConfigEntry> configs = new ArrayList<>();
    Config config = configFuture == null ? null : optional(deadline, configFuture, "the broker configuration");
    if (config != null) {
      for (ConfigEntry entry : config.entries()) {
        configs.add(new ClusterConfigEntry(entry.name(), entry.isSensitive() ? null : entry.value(),
            entry.isReadOnly(), entry.isSensitive(), entry.isDefault()));
      }
      configs.sort(Comparator.comparing(ClusterConfigEntry::name));
    }
    return new ClusterOverview(clusterId, controllerId, brokers.size(), brokers, controllers, configs);
  }

  /** A part the user may not be allowed to see, or an older cluster may not offer: missing, not fatal. */
  private static <T> T optional(Deadline deadline, KafkaFuture<T> future, String what) throws Exception {
    try {
      return deadline.await(future);
    } catch (AuthorizationException | UnsupportedVersionException e) {
      log.info("{} is not available: {}", what, e.getMessage());
      return null;
    }
  }

}
