import java.time.Duration;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.ListTopicsOptions;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.common.serialization.ByteArrayDeserializer;

/**
 * Times the two ways to read every partition of a cluster, warm clients, median of {runs}: Admin's listTopics then
 * describeTopics over all names (paged by the broker, 2,000 partitions a round trip), and one metadata request for
 * all topics through a consumer, as the agent's brokers view and health page read them:
 * java DescribeAll.java bootstrap runs.
 */
public class DescribeAll {
  public static void main(String[] args) throws Exception {
    String bootstrap = args[0];
    int runs = Integer.parseInt(args[1]);
    try (Admin admin = Admin.create(Map.of("bootstrap.servers", bootstrap));
        KafkaConsumer<byte[], byte[]> consumer = new KafkaConsumer<>(Map.of("bootstrap.servers", bootstrap),
            new ByteArrayDeserializer(), new ByteArrayDeserializer())) {
      List<Long> described = new ArrayList<>();
      List<Long> metadata = new ArrayList<>();
      int partitions = 0;
      for (int i = 0; i <= runs; i++) {
        long start = System.nanoTime();
        Set<String> names = admin.listTopics(new ListTopicsOptions().listInternal(true)).names().get();
        Map<String, TopicDescription> topics = admin.describeTopics(names).allTopicNames().get();
        long middle = System.nanoTime();
        int viaMetadata = consumer.listTopics(Duration.ofSeconds(60)).values().stream().mapToInt(List::size).sum();
        long end = System.nanoTime();
        partitions = topics.values().stream().mapToInt(t -> t.partitions().size()).sum();
        if (viaMetadata != partitions) {
          throw new IllegalStateException("the metadata request saw " + viaMetadata + " partitions, describeTopics " + partitions);
        }
        if (i > 0) { // the first run warms the clients
          described.add((middle - start) / 1_000_000);
          metadata.add((end - middle) / 1_000_000);
        }
      }
      System.out.printf("%d partitions: listTopics + describeTopics %d ms, one metadata request %d ms (medians of %d)%n",
          partitions, median(described), median(metadata), runs);
    }
  }

  private static long median(List<Long> values) {
    List<Long> sorted = new ArrayList<>(values);
    Collections.sort(sorted);
    return sorted.get((sorted.size() - 1) / 2);
  }
}
