package io.nerio.agent;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.cluster.ClusterService;
import io.nerio.agent.core.Json;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.Gateways;
import io.nerio.agent.schema.SchemaRegistries;
import io.nerio.agent.store.ClusterStore;
import io.nerio.agent.store.StoreUnreadable;
import java.io.IOException;
import java.io.PrintStream;
import java.time.Instant;
import java.util.concurrent.TimeUnit;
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
    AgentRoutes api = AgentRoutes.prepare();
    ObjectMapper json = Json.mapper();
    StateDirectory dir = StateDirectory.open(settings.stateDir());
    ClusterStore store = openStore(dir, json);
    Gateways gateways = new Gateways();
    ClusterAccess access = new ClusterAccess(gateways,
        id -> store.find(id).map(c -> new ClusterAccess.Target(c.name(), c.connection())));
    ClusterService clusters = new ClusterService(store, gateways, access);
    clusters.addDefaultIfEmpty(settings.defaultClusterBootstrap());

    Runtime.getRuntime().addShutdownHook(new Thread(gateways::close, "shutdown"));
    int port;
    try {
      port = api.listen(settings, json, dir.path(), clusters, access,
          new SchemaRegistries(id -> store.find(id).map(c -> c.connection())), startedAt);
    } catch (IOException e) {
      throw new StartupFailure(StartupFailure.PORT_UNAVAILABLE, "port",
          "The agent could not listen on 127.0.0.1:" + settings.port() + " (" + e.getMessage() + ").", e);
    }
    log.info("Nerio agent {} listening on http://127.0.0.1:{} (data folder {}, ready in {} ms)", version(), port,
        dir.path(), TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started));
    WarmUp.start(port);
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
