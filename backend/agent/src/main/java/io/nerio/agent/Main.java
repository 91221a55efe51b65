package io.nerio.agent;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.cluster.ClusterRoutes;
import io.nerio.agent.cluster.ClusterService;
import io.nerio.agent.group.ConsumerGroupRoutes;
import io.nerio.agent.group.ConsumerGroupService;
import io.nerio.agent.http.ApiException;
import io.nerio.agent.http.ErrorMapper;
import io.nerio.agent.http.HttpApi;
import io.nerio.agent.http.Json;
import io.nerio.agent.http.OriginPolicy;
import io.nerio.agent.http.Router;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.Gateways;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.ProblemException;
import io.nerio.agent.message.MessageRoutes;
import io.nerio.agent.message.MessageService;
import io.nerio.agent.store.ClusterStore;
import io.nerio.agent.store.StoreUnreadable;
import io.nerio.agent.topic.TopicCopies;
import io.nerio.agent.topic.TopicRoutes;
import io.nerio.agent.topic.TopicService;
import java.io.IOException;
import java.io.PrintStream;
import java.time.Duration;
import java.time.Instant;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.common.KafkaException;
import org.apache.kafka.common.utils.AppInfoParser;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** Starts the agent: settings, data folder, store, HTTP API, in that order; the port opens last. */
public final class Main {
  private static final Logger log = LoggerFactory.getLogger(Main.class);

  private Main() {}

  public static void main(String[] args) {
    long started = System.nanoTime();
    Instant startedAt = Instant.now();
    try {
      run(AgentSettings.fromEnvironment(System.getenv()), started, startedAt);
    } catch (StartupFailure failure) {
      fail(failure);
    } catch (RuntimeException | Error e) {
      log.error("start-up failed", e);
      fail(new StartupFailure(StartupFailure.UNRECOVERABLE, "internal",
          "The agent could not start because of an unexpected error; details are in the agent log.", e));
    }
  }

  private static void run(AgentSettings settings, long started, Instant startedAt) {
    ProcessWatch.start(settings);
    // The server starts beside the JSON mapper, data folder and store; the port opens last, below.
    HttpApi api = HttpApi.prepare();
    ObjectMapper json = Json.mapper();
    StateDirectory dir = StateDirectory.open(settings.stateDir());
    ClusterStore store = openStore(dir, json);
    Gateways gateways = new Gateways();
    ClusterAccess access = new ClusterAccess(gateways,
        id -> store.find(id).map(c -> new ClusterAccess.Target(c.name(), c.connection())));
    ClusterService clusters = new ClusterService(store, gateways, access);
    clusters.addDefaultIfEmpty(settings.defaultClusterBootstrap());

    Router router = new Router();
    router.get("/actuator/health", ex -> ex.ok(Map.of("status", "UP")));
    router.get("/api/v1/agent/info", ex -> ex.ok(new AgentInfo("Nerio agent", version(), AppInfoParser.getVersion(),
        Runtime.version().toString(), ProcessHandle.current().pid(), startedAt, List.of())));
    ClusterRoutes.register(router, clusters);
    ConsumerGroupRoutes.register(router, new ConsumerGroupService(access));
    MessageRoutes.register(router, new MessageService(access));
    TopicRoutes.register(router, new TopicService(access),
        new TopicCopies(access, TopicCopies.rateFromEnvironment(System.getenv()), dir.path(), json));

    ErrorMapper errors = kafkaErrors(new ErrorMapper());
    Runtime.getRuntime().addShutdownHook(new Thread(gateways::close, "shutdown"));
    try {
      api.listen(settings.port(), router, json, new OriginPolicy(settings.extraOrigins()), errors);
    } catch (IOException e) {
      throw new StartupFailure(StartupFailure.PORT_UNAVAILABLE, "port",
          "The agent could not listen on 127.0.0.1:" + settings.port() + " (" + e.getMessage() + ").", e);
    }
    log.info("Nerio agent {} listening on http://127.0.0.1:{} (data folder {}, ready in {} ms)", version(), api.port(),
        dir.path(), TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started));
  }

  /** Kafka's failures in the one error table: those already put into words, and any that reach it bare. */
  private static ErrorMapper kafkaErrors(ErrorMapper errors) {
    errors.on(ProblemException.class, e -> answer(e.problem(), e));
    errors.on(KafkaException.class, e -> {
      KafkaErrors.Problem problem = KafkaErrors.classify(e, "the cluster", Duration.ofSeconds(10));
      return problem == null ? null : answer(problem, e);
    });
    return errors;
  }

  private static ApiException answer(KafkaErrors.Problem problem, Throwable cause) {
    return new ApiException(problem.status(), problem.sentence(), problem.reason(), cause);
  }

  private static ClusterStore openStore(StateDirectory dir, ObjectMapper json) {
    try {
      return ClusterStore.open(dir.path(), json);
    } catch (StoreUnreadable e) {
      throw new StartupFailure(StartupFailure.UNRECOVERABLE, "store", e.getMessage(), e.getCause());
    }
  }

  private static void fail(StartupFailure failure) {
    if (failure.getCause() != null) {
      log.debug("start-up failure", failure.getCause());
    }
    PrintStream out = System.out;
    out.println(failure.fatalLine());
    out.flush();
    System.exit(failure.exitCode());
  }

  static String version() {
    String version = Main.class.getPackage().getImplementationVersion();
    return version == null ? "dev" : version;
  }
}
