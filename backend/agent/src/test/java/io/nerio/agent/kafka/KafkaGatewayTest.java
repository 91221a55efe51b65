package io.nerio.agent.kafka;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.core.Problem;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.List;
import java.util.Optional;
import java.util.UUID;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import org.apache.kafka.clients.admin.NewTopic;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.clients.producer.RecordMetadata;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.errors.WakeupException;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The clients a gateway owns, against the local broker. */
class KafkaGatewayTest {
  private static final Duration LIMIT = Duration.ofSeconds(15);

  private Gateways gateways;
  private KafkaGateway gateway;
  private String topic;

  static ConnectionSettings plaintext() {
    String bootstrap = System.getenv("NERIO_KAFKA_BOOTSTRAP");
    assertTrue(bootstrap != null && !bootstrap.isBlank(), "source build/kafka/env.sh, which names the local broker");
    return ConnectionSettings.plaintext(bootstrap);
  }

  @BeforeEach
  void createTopic() throws Exception {
    gateways = new Gateways();
    gateway = gateways.forCluster("gateway-test", plaintext());
    topic = "gateway-test-" + UUID.randomUUID();
    gateway.call(admin -> admin.createTopics(List.of(new NewTopic(topic, 1, (short) 1))).all().get(), LIMIT);
  }

  @AfterEach
  void cleanUp() throws Exception {
    gateway.call(admin -> admin.deleteTopics(List.of(topic)).all().get(), LIMIT);
    gateways.close();
  }

  @Test
  void producesWithOneKeptIdempotentProducerAndReadsBackWithAPooledConsumer() throws Exception {
    Object[] producers = new Object[2];
    for (int i = 0; i < 2; i++) {
      int n = i;
      RecordMetadata sent = gateway.produce(p -> {
        producers[n] = p;
        return p.send(new ProducerRecord<>(topic, ("k" + n).getBytes(StandardCharsets.UTF_8),
            ("v" + n).getBytes(StandardCharsets.UTF_8))).get();
      }, LIMIT);
      assertEquals(n, sent.offset());
    }
    assertSame(producers[0], producers[1], "the producer is made once and kept");

    TopicPartition partition = new TopicPartition(topic, 0);
    List<ConsumerRecord<byte[], byte[]>> read = gateway.withConsumer(c -> {
      c.assign(List.of(partition));
      c.seekToBeginning(List.of(partition));
      List<ConsumerRecord<byte[], byte[]>> records = new java.util.ArrayList<>();
      long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
      while (records.size() < 2 && System.nanoTime() < end) {
        c.poll(Duration.ofMillis(200)).forEach(records::add);
      }
      return records;
    }, LIMIT);
    assertEquals(2, read.size());
    assertArrayEquals("v1".getBytes(StandardCharsets.UTF_8), read.get(1).value());
  }

  @Test
  void openingAClusterMakesItsFirstConsumerBeforeAnyRead() throws Exception {
    // The topic's creation before each test was the cluster's first Admin call: it opened the cluster.
    long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
    while (gateway.idleConsumers() == 0 && System.nanoTime() < end) {
      Thread.sleep(20);
    }
    assertEquals(1, gateway.idleConsumers(), "the opened cluster's pool holds one consumer");
    Consumer<?, ?> lent = gateway.withConsumer(c -> {
      assertEquals(0, gateway.idleConsumers(), "the read borrows the prepared consumer");
      return c;
    }, LIMIT);
    assertEquals(1, gateway.idleConsumers());
    assertSame(lent, gateway.withConsumer(c -> c, LIMIT), "the prepared consumer stays in the pool");

    KafkaGateway unsaved = gateways.transientGateway(plaintext());
    unsaved.call(admin -> admin.describeCluster().nodes().get(), LIMIT);
    Thread.sleep(300);
    assertEquals(0, unsaved.idleConsumers(), "settings under test open no reader");
    unsaved.close();
  }

  @Test
  void consumersAreReusedUnassignedAndDiscardedAfterAFailureOrATimeOut() throws Exception {
    TopicPartition partition = new TopicPartition(topic, 0);
    Consumer<?, ?> first = gateway.withConsumer(c -> {
      c.assign(List.of(partition));
      c.seekToEnd(List.of(partition));
      c.position(partition);
      return c;
    }, LIMIT);
    Consumer<?, ?> second = gateway.withConsumer(c -> {
      assertEquals(0, c.assignment().size(), "a returned consumer is unassigned");
      return c;
    }, LIMIT);
    assertSame(first, second, "an idle consumer is lent again");

    assertThrows(IllegalStateException.class, () -> gateway.withConsumer(c -> {
      throw new IllegalStateException("the call failed");
    }, LIMIT));
    Consumer<?, ?> afterFailure = gateway.withConsumer(c -> c, LIMIT);
    assertNotSame(first, afterFailure, "a consumer whose call failed is not lent again");

    // A poll that outlasts the deadline: the waiter gives up at once and the consumer is woken and discarded.
    long started = System.nanoTime();
    assertThrows(TimeoutException.class, () -> gateway.withConsumer(c -> {
      c.assign(List.of(partition));
      c.seekToEnd(List.of(partition));
      return c.poll(Duration.ofSeconds(30));
    }, Duration.ofSeconds(2)));
    assertTrue(System.nanoTime() - started < TimeUnit.SECONDS.toNanos(4));
    Consumer<?, ?> afterTimeout = gateway.withConsumer(c -> {
      c.assign(List.of(partition));
      c.seekToEnd(List.of(partition));
      c.poll(Duration.ofMillis(100)); // a consumer left woken would throw here
      return c;
    }, LIMIT);
    assertNotSame(afterFailure, afterTimeout);
  }

  @Test
  void closingTheGatewayEndsOpenTails() throws Exception {
    TailConsumer tail = gateway.openTail();
    CountDownLatch polling = new CountDownLatch(1);
    Thread reader = readUntilClosed(tail, topic, polling);
    assertTrue(polling.await(10, TimeUnit.SECONDS));
    assertEquals(1, gateway.openTails());

    gateways.evict("gateway-test");
    reader.join(5000);
    assertTrue(!reader.isAlive() && tail.isClosed(), "the reader was woken and ended");
    long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(5);
    while (gateway.openTails() > 0 && System.nanoTime() < end) {
      Thread.sleep(20);
    }
    assertEquals(0, gateway.openTails(), "the tail's consumer was closed");
    tail.close(); // idempotent
    gateway = gateways.forCluster("gateway-test", plaintext());
  }

  /** A reader as a live tail runs one: poll until woken or closed, then close from its own thread. */
  static Thread readUntilClosed(TailConsumer tail, String topic, CountDownLatch polling) {
    Thread reader = new Thread(() -> {
      try {
        TopicPartition partition = new TopicPartition(topic, 0);
        tail.consumer().assign(List.of(partition));
        tail.consumer().seekToEnd(List.of(partition));
        while (!tail.isClosed()) {
          polling.countDown();
          tail.consumer().poll(Duration.ofSeconds(30));
        }
      } catch (WakeupException woken) {
        // told to stop
      } finally {
        tail.close();
      }
    }, "test-tail-reader");
    reader.start();
    return reader;
  }

  @Test
  void anUnknownClusterIsANotFoundProblem() {
    ClusterAccess access = new ClusterAccess(gateways, id -> Optional.empty());
    Problem problem = assertThrows(Problem.class, () -> access.gateway("missing"));
    assertEquals(404, problem.status());
  }
}
