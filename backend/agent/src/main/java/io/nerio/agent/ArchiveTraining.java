package io.nerio.agent;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.kafka.ClientConfigs;
import java.time.Duration;
import java.util.List;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.common.TopicPartition;

/**
 * The start used only while the package's class-data archive is made (packaging/build-deb.sh), where no broker
 * runs: a reader consumer assigns and polls against a port that refuses at once, so the classes of a first
 * browse are loaded and archived, then the agent starts as usual. Same jar, same class path as the real start.
 */
public final class ArchiveTraining {
  private ArchiveTraining() {}

  public static void main(String[] args) throws Exception {
    TopicPartition partition = new TopicPartition("nerio-archive", 0);
    try (Consumer<byte[], byte[]> consumer =
        new KafkaConsumer<>(ClientConfigs.reader(ConnectionSettings.plaintext("127.0.0.1:1"), "nerio-archive"))) {
      consumer.assign(List.of(partition));
      consumer.seek(partition, 0);
      consumer.poll(Duration.ofMillis(300));
    } catch (RuntimeException e) {
      System.err.println("archive training: the consumer failed as a refused connection may: " + e);
    }
    Main.main(args);
  }
}
