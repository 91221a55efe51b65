package io.nerio.agent;

import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.NewTopic;

/**
 * Topics of one test class on the shared local broker: every name starts with the class's own random prefix,
 * and closing deletes them all.
 */
final class TestTopics implements AutoCloseable {
  final Admin admin = Admin.create(Map.of("bootstrap.servers", LocalKafka.plaintext()));
  private final String prefix;

  TestTopics(String family) {
    this.prefix = "nerio-" + family + "-" + UUID.randomUUID().toString().substring(0, 8);
  }

  /** A name no other test uses. */
  String unique(String what) {
    return prefix + "-" + what + "-" + UUID.randomUUID().toString().substring(0, 6);
  }

  void create(String name, int partitions, Map<String, String> configs) throws Exception {
    admin.createTopics(List.of(new NewTopic(name, Optional.of(partitions), Optional.empty()).configs(configs)))
        .all().get(30, TimeUnit.SECONDS);
  }

  /**
   * For records stamped in the past: under the broker's 7-day retention its periodic check (30 s after start-up,
   * then every 5 minutes) would delete them, active segment included, in the middle of a test.
   */
  void createKeepingOldRecords(String name, int partitions, Map<String, String> configs) throws Exception {
    Map<String, String> kept = new HashMap<>(configs);
    kept.putIfAbsent("retention.ms", "-1");
    create(name, partitions, kept);
  }

  @Override
  public void close() throws Exception {
    try {
      // "__" + prefix: names with Kafka's internal mark, which a test made to see them protected.
      List<String> mine = admin.listTopics().names().get().stream()
          .filter(n -> n.startsWith(prefix) || n.startsWith("__" + prefix)).toList();
      if (!mine.isEmpty()) {
        admin.deleteTopics(mine).all().get(60, TimeUnit.SECONDS);
      }
    } finally {
      admin.close();
    }
  }
}
