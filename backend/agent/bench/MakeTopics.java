import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.NewTopic;

/**
 * Creates {count} topics named {prefix}-00000 … in batches, of one partition unless a fourth argument says more,
 * with the brokers' default replication factor unless a fifth says another:
 * java MakeTopics.java bootstrap prefix count [partitions [replicationFactor]].
 */
public class MakeTopics {
  public static void main(String[] args) throws Exception {
    String bootstrap = args[0];
    String prefix = args[1];
    int count = Integer.parseInt(args[2]);
    int partitions = args.length > 3 ? Integer.parseInt(args[3]) : 1;
    Optional<Short> factor = args.length > 4 ? Optional.of(Short.parseShort(args[4])) : Optional.empty();
    try (Admin admin = Admin.create(Map.of("bootstrap.servers", bootstrap))) {
      // The controller refuses a request of more than 10,000 partitions; batches stay at 5,000.
      int perBatch = Math.max(1, Math.min(500, 5_000 / partitions));
      for (int from = 0; from < count; from += perBatch) {
        List<NewTopic> batch = new ArrayList<>();
        for (int i = from; i < Math.min(count, from + perBatch); i++) {
          batch.add(new NewTopic(String.format("%s-%05d", prefix, i), Optional.of(partitions), factor));
        }
        admin.createTopics(batch).all().get();
      }
    }
  }
}
