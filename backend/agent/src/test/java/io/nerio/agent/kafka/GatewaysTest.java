package io.nerio.agent.kafka;

import io.nerio.agent.connection.ConnectionSettings;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.List;
import org.junit.jupiter.api.Test;

class GatewaysTest {

  private static List<String> adminThreads() {
    return Thread.getAllStackTraces().keySet().stream()
        .filter(Thread::isAlive)
        .map(Thread::getName)
        .filter(name -> name.startsWith("kafka-admin-client-thread | nerio-"))
        .sorted()
        .toList();
  }

  /** At exit the agent closes its gateways: every client they opened must be closed by the time that returns. */
  @Test
  void closingClosesEveryOpenClient() throws Exception {
    String bootstrap = System.getenv("NERIO_KAFKA_BOOTSTRAP");
    assertTrue(bootstrap != null && !bootstrap.isBlank(), "run through backend/agent/test.sh, which starts the local broker");
    ConnectionSettings settings = ConnectionSettings.plaintext(bootstrap);

    Gateways gateways = new Gateways();
    for (String id : List.of("first", "second", "third")) {
      int brokers = gateways.forCluster(id, settings)
          .call(admin -> admin.describeCluster().nodes().get().size(), Duration.ofSeconds(10));
      assertEquals(1, brokers);
    }
    assertEquals(List.of("kafka-admin-client-thread | nerio-first", "kafka-admin-client-thread | nerio-second",
        "kafka-admin-client-thread | nerio-third"), adminThreads());

    gateways.close();
    assertEquals(List.of(), adminThreads());
  }
}
