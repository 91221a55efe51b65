package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.UUID;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.clients.producer.RecordMetadata;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.serialization.ByteArrayDeserializer;
import org.apache.kafka.common.serialization.ByteArraySerializer;

/**
 * Topics of one test class on the shared local broker: every name starts with the class's own random prefix,
 * and closing deletes them all. Records are written and read back with Kafka's own clients, never the agent.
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

  /** A source and a target topic, for a job that reads the one and writes the other. */
  record Pair(String source, String target) {}

  /** A new, empty source and target, each with its partition count, both keeping records from the past. */
  Pair pair(String what, int sourcePartitions, int targetPartitions, Map<String, String> targetConfigs)
      throws Exception {
    Pair pair = new Pair(unique(what + "-src"), unique(what + "-dst"));
    createKeepingOldRecords(pair.source(), sourcePartitions, Map.of());
    createKeepingOldRecords(pair.target(), targetPartitions, targetConfigs);
    return pair;
  }

  /** Writes the records as they are; answers where each one landed. */
  static List<RecordMetadata> write(List<ProducerRecord<byte[], byte[]>> records) throws Exception {
    List<RecordMetadata> written = new ArrayList<>();
    try (KafkaProducer<byte[], byte[]> producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "key.serializer", ByteArraySerializer.class.getName(), "value.serializer", ByteArraySerializer.class.getName(),
        "linger.ms", 5))) {
      List<java.util.concurrent.Future<RecordMetadata>> pending = new ArrayList<>();
      for (ProducerRecord<byte[], byte[]> record : records) {
        pending.add(producer.send(record));
      }
      for (var future : pending) {
        written.add(future.get(30, TimeUnit.SECONDS));
      }
    }
    return written;
  }

  /** Every record of a topic, all partitions, as Kafka's own consumer reads them. */
  static List<ConsumerRecord<byte[], byte[]>> readAll(String topic) throws Exception {
    List<ConsumerRecord<byte[], byte[]>> all = new ArrayList<>();
    try (KafkaConsumer<byte[], byte[]> consumer = new KafkaConsumer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "key.deserializer", ByteArrayDeserializer.class.getName(),
        "value.deserializer", ByteArrayDeserializer.class.getName()))) {
      List<TopicPartition> partitions = consumer.partitionsFor(topic).stream()
          .map(p -> new TopicPartition(topic, p.partition())).toList();
      consumer.assign(partitions);
      consumer.seekToBeginning(partitions);
      Map<TopicPartition, Long> ends = consumer.endOffsets(partitions);
      long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
      while (partitions.stream().anyMatch(tp -> consumer.position(tp) < ends.get(tp))) {
        assertTrue(System.nanoTime() < deadline, "reading " + topic + " took too long");
        consumer.poll(Duration.ofMillis(200)).forEach(all::add);
      }
    }
    return all;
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
