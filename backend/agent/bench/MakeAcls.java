import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.common.acl.AccessControlEntry;
import org.apache.kafka.common.acl.AclBinding;
import org.apache.kafka.common.acl.AclOperation;
import org.apache.kafka.common.acl.AclPermissionType;
import org.apache.kafka.common.resource.PatternType;
import org.apache.kafka.common.resource.ResourcePattern;
import org.apache.kafka.common.resource.ResourceType;

/**
 * Creates {count} distinct ACL bindings for 1,000 principals User:svc-000 … on topics bench-NNNNN (literal) and on
 * the prefixes team-NN- (every tenth binding), in batches: java MakeAcls.java bootstrap count. It logs in as the
 * super user named by NERIO_KAFKA_SECURE_ADMIN / _ADMIN_PASSWORD (SCRAM-SHA-256).
 */
public class MakeAcls {
  private static final AclOperation[] OPS = {AclOperation.READ, AclOperation.WRITE, AclOperation.DESCRIBE};

  public static void main(String[] args) throws Exception {
    String bootstrap = args[0];
    int count = Integer.parseInt(args[1]);
    Map<String, Object> config = Map.of("bootstrap.servers", bootstrap, "security.protocol", "SASL_PLAINTEXT",
        "sasl.mechanism", "SCRAM-SHA-256", "sasl.jaas.config",
        "org.apache.kafka.common.security.scram.ScramLoginModule required username=\""
            + System.getenv("NERIO_KAFKA_SECURE_ADMIN") + "\" password=\""
            + System.getenv("NERIO_KAFKA_SECURE_ADMIN_PASSWORD") + "\";");
    try (Admin admin = Admin.create(config)) {
      for (int from = 0; from < count; from += 1000) {
        List<AclBinding> batch = new ArrayList<>();
        for (int i = from; i < Math.min(count, from + 1000); i++) {
          // Every tenth binding is prefixed (ten principals a prefix); the others name a topic of their own.
          boolean prefixed = i % 10 == 0;
          String principal = String.format("User:svc-%03d", prefixed ? i / 10 : i % 1000);
          ResourcePattern pattern = prefixed
              ? new ResourcePattern(ResourceType.TOPIC, String.format("team-%02d-", i / 10 % 100), PatternType.PREFIXED)
              : new ResourcePattern(ResourceType.TOPIC, String.format("bench-%05d", i), PatternType.LITERAL);
          AclPermissionType permission = i % 7 == 0 ? AclPermissionType.DENY : AclPermissionType.ALLOW;
          batch.add(new AclBinding(pattern, new AccessControlEntry(principal, "*", OPS[i % 3], permission)));
        }
        admin.createAcls(batch).all().get();
      }
    }
  }
}
