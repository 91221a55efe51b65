package io.nerio.agent.cluster;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.connection.ConnectionFields;
import io.nerio.agent.core.Json;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.Gateways;
import io.nerio.agent.kafka.KafkaGateway;
import io.nerio.agent.kafka.TailConsumer;
import io.nerio.agent.store.ClusterStore;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.errors.WakeupException;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** Editing or deleting a saved cluster ends every client of its old settings, live tails included. */
class ClusterClientsTest {
  private Gateways gateways;
  private ClusterStore store;
  private ClusterService service;
  private ClusterAccess access;

  @BeforeEach
  void open() throws Exception {
    Path dir = Files.createTempDirectory("nerio-clients-");
    store = ClusterStore.open(dir, Json.mapper());
    gateways = new Gateways();
    access = new ClusterAccess(gateways, id -> store.find(id).map(c -> new ClusterAccess.Target(c.name(), c.connection())));
    service = new ClusterService(store, gateways, access);
  }

  @AfterEach
  void close() {
    gateways.close();
  }

  private static ClusterRequest request(String description) {
    String bootstrap = System.getenv("NERIO_KAFKA_BOOTSTRAP");
    assertTrue(bootstrap != null && !bootstrap.isBlank(), "source build/kafka/env.sh, which names the local broker");
    return new ClusterRequest("Clients", description, null, ConnectionFields.of(bootstrap, "PLAINTEXT"),
        io.nerio.agent.connection.RegistryFields.NONE, null);
  }

  @Test
  void editingEndsTheTailsAndTheNextCallUsesTheNewSettings() throws Exception {
    String id = service.create(request("before")).id();
    KafkaGateway before = access.gateway(id);
    assertTailEndsWhen(before, () -> service.update(id, request("after")));
    KafkaGateway after = access.gateway(id);
    assertNotSame(before, after);
    assertEquals(1, (int) access.admin(id, Duration.ofSeconds(10), admin -> admin.describeCluster().nodes().get().size()));
  }

  @Test
  void deletingEndsTheTailsAndTheClusterIsGone() throws Exception {
    String id = service.create(request(null)).id();
    assertTailEndsWhen(access.gateway(id), () -> service.delete(id));
    Problem gone = assertThrows(Problem.class, () -> access.gateway(id));
    assertEquals(404, gone.status());
  }

  private static void assertTailEndsWhen(KafkaGateway gateway, Runnable change) throws Exception {
    TailConsumer tail = gateway.openTail();
    String[] ended = new String[1];
    Thread reader = new Thread(() -> {
      try {
        tail.consumer().assign(List.of(new TopicPartition("__nerio-no-such-topic", 0)));
        while (!tail.isClosed()) {
          tail.consumer().poll(Duration.ofSeconds(30));
        }
        ended[0] = "closed";
      } catch (WakeupException woken) {
        ended[0] = "woken";
      } finally {
        tail.close();
      }
    });
    reader.start();
    Thread.sleep(300);
    assertTrue(reader.isAlive(), "the reader polls");
    long started = System.nanoTime();
    change.run();
    reader.join(5000);
    assertTrue(!reader.isAlive(), "the reader ended");
    assertTrue(TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started) < 5000);
    assertTrue(tail.isClosed(), "the tail reports closed (" + ended[0] + ")");
  }

}
