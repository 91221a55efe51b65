package io.nerio.agent.group;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.Gateways;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.UUID;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.consumer.OffsetAndMetadata;
import org.apache.kafka.common.TopicPartition;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** A topic's consumers are looked for among the first groups by id, up to the scan limit, and the answer says so. */
class TopicScanLimitTest {
  private static final Duration LIMIT = Duration.ofSeconds(20);
  // "!" sorts before the letters and digits other groups on the shared broker begin with.
  private static final String PREFIX = "!!nerio-scan-" + UUID.randomUUID().toString().substring(0, 8) + "-";
  private static final String TOPIC = "nerio-scan-" + UUID.randomUUID();

  private static Gateways gateways;
  private static ClusterAccess access;

  @BeforeAll
  static void groupsOnATopic() throws Exception {
    String bootstrap = System.getenv("NERIO_KAFKA_BOOTSTRAP");
    assertTrue(bootstrap != null && !bootstrap.isBlank(), "source build/kafka/env.sh, which names the local broker");
    gateways = new Gateways();
    access = new ClusterAccess(gateways,
        id -> Optional.of(new ClusterAccess.Target("Local", ConnectionSettings.plaintext(bootstrap))));
    access.admin("local", LIMIT, (Admin admin) -> {
      admin.createTopics(List.of(new NewTopic(TOPIC, 1, (short) 1))).all().get();
      for (int i = 0; i < 3; i++) {
        admin.alterConsumerGroupOffsets(PREFIX + i, Map.of(new TopicPartition(TOPIC, 0), new OffsetAndMetadata(0))).all().get();
      }
      return null;
    });
  }

  @AfterAll
  static void cleanUp() {
    access.admin("local", LIMIT, (Admin admin) -> {
      admin.deleteConsumerGroups(List.of(PREFIX + 0, PREFIX + 1, PREFIX + 2)).all().get();
      admin.deleteTopics(List.of(TOPIC)).all().get();
      return null;
    });
    gateways.close();
  }

  @Test
  void onlyTheFirstGroupsByIdAreExaminedAndTheAnswerSaysItIsIncomplete() {
    TopicConsumerGroups all = new ConsumerGroupService(access).forTopic("local", TOPIC);
    assertFalse(all.truncated());
    assertEquals(List.of(PREFIX + 0, PREFIX + 1, PREFIX + 2), ids(all));

    TopicConsumerGroups cut = new ConsumerGroupService(access, 2).forTopic("local", TOPIC);
    assertTrue(cut.truncated(), "the cluster has more than two groups");
    assertEquals(List.of(PREFIX + 0, PREFIX + 1), ids(cut));
  }

  private static List<String> ids(TopicConsumerGroups answer) {
    List<String> ids = new ArrayList<>();
    answer.groups().forEach(g -> ids.add(g.groupId()));
    return ids;
  }
}
