package io.nerio.agent;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.cluster.ClusterRoutes;
import io.nerio.agent.cluster.ClusterService;
import io.nerio.agent.group.ConsumerGroupRoutes;
import io.nerio.agent.group.ConsumerGroupService;
import io.nerio.agent.core.Pace;
import io.nerio.agent.http.ErrorMapper;
import io.nerio.agent.http.HttpApi;
import io.nerio.agent.http.OriginPolicy;
import io.nerio.agent.http.Router;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.broker.BrokerRoutes;
import io.nerio.agent.broker.BrokerService;
import io.nerio.agent.broker.HealthService;
import io.nerio.agent.broker.ReassignmentService;
import io.nerio.agent.message.ImportService;
import io.nerio.agent.message.MessageRoutes;
import io.nerio.agent.security.AclService;
import io.nerio.agent.security.QuotaService;
import io.nerio.agent.security.ScramUserService;
import io.nerio.agent.security.SecurityRoutes;
import io.nerio.agent.message.MessageService;
import io.nerio.agent.message.RecordJobRoutes;
import io.nerio.agent.message.RecordJobs;
import io.nerio.agent.message.SearchService;
import io.nerio.agent.schema.SchemaRegistries;
import io.nerio.agent.schema.SchemaRegistryRoutes;
import io.nerio.agent.schema.SchemaRegistryService;
import io.nerio.agent.topic.TopicCopies;
import io.nerio.agent.topic.RecordDeletion;
import io.nerio.agent.topic.TopicRoutes;
import io.nerio.agent.topic.TopicService;
import java.io.IOException;
import java.nio.file.Path;
import java.time.Duration;
import java.time.Instant;
import java.util.List;
import java.util.Map;
import org.apache.kafka.common.KafkaException;
import org.apache.kafka.common.utils.AppInfoParser;

/** The agent's HTTP side in one place: the server, every feature's routes and Kafka's rows of the error table. */
final class AgentRoutes {
  private final HttpApi api;

  private AgentRoutes(HttpApi api) {
    this.api = api;
  }

  /** Starts the server beside the rest of start-up; the port opens in {@link #listen}. */
  static AgentRoutes prepare() {
    return new AgentRoutes(HttpApi.prepare());
  }

  /** Registers every feature's routes and opens the port; returns the port. */
  int listen(AgentSettings settings, ObjectMapper json, Path dataDir, ClusterService clusters, ClusterAccess access,
      SchemaRegistries registries, Instant startedAt) throws IOException {
    Router router = new Router();
    router.get("/actuator/health", ex -> ex.ok(Map.of("status", "UP")));
    router.get("/api/v1/agent/info", ex -> ex.ok(new AgentInfo("Nerio agent", Main.version(),
        AppInfoParser.getVersion(), Runtime.version().toString(), ProcessHandle.current().pid(), startedAt, List.of())));
    ClusterRoutes.register(router, clusters);
    ConsumerGroupRoutes.register(router, new ConsumerGroupService(access));
    MessageService messages = new MessageService(access, registries);
    Pace pace = Pace.fromEnvironment(System.getenv());
    // Search reads records as browse does: through the cluster's schema registry when it has one.
    SearchService search = new SearchService(access, messages.decoders());
    MessageRoutes.register(router, messages, search, new ImportService(access));
    RecordJobRoutes.register(router, new RecordJobs(access, search, pace, dataDir, json));
    SchemaRegistryRoutes.register(router, new SchemaRegistryService(registries));
    TopicRoutes.register(router, new TopicService(access),
        new TopicCopies(access, pace, dataDir, json));
    BrokerRoutes.register(router, new BrokerService(access), new HealthService(access), new ReassignmentService(access),
        new RecordDeletion(access));
    SecurityRoutes.register(router, new AclService(access), new QuotaService(access), new ScramUserService(access));

    ErrorMapper errors = new ErrorMapper();
    // Kafka's failures that reach the table bare, not yet put into words.
    errors.on(KafkaException.class, e -> KafkaErrors.classify(e, "the cluster", Duration.ofSeconds(10)));
    api.listen(settings.port(), router, json, new OriginPolicy(settings.extraOrigins()), errors);
    return api.port();
  }
}
