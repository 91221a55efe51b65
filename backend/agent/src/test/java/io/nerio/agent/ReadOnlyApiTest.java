package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.databind.node.ObjectNode;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.clients.admin.Config;
import org.apache.kafka.clients.admin.ConfigEntry;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.clients.consumer.OffsetAndMetadata;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.config.ConfigResource;
import org.apache.kafka.common.serialization.StringSerializer;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * A connection marked read-only: every write endpoint is refused with the one sentence, and Kafka's own Admin
 * client sees nothing changed. Reads, the connection test and editing the connection itself stay allowed.
 */
class ReadOnlyApiTest {
  private static TopicAgent agent;
  private static TestTopics topics;
  private static String topic;
  private static String other;
  private static final String GROUP = "nerio-readonly-group-" + java.util.UUID.randomUUID().toString().substring(0, 8);

  @BeforeAll
  static void start() throws Exception {
    topics = new TestTopics("readonly");
    topic = topics.unique("orders");
    other = topics.unique("target");
    topics.create(topic, 2, Map.of("retention.ms", "86400000"));
    topics.create(other, 1, Map.of());
    try (KafkaProducer<String, String> producer = new KafkaProducer<>(Map.of("bootstrap.servers", LocalKafka.plaintext(),
        "key.serializer", StringSerializer.class.getName(), "value.serializer", StringSerializer.class.getName()))) {
      for (int i = 0; i < 10; i++) {
        producer.send(new ProducerRecord<>(topic, i % 2, "k" + i, "v" + i));
      }
      producer.flush();
    }
    topics.admin.alterConsumerGroupOffsets(GROUP, Map.of(new TopicPartition(topic, 0), new OffsetAndMetadata(3)))
        .all().get(30, TimeUnit.SECONDS);
    agent = TopicAgent.start(LocalKafka.plaintext(), Map.of());
    setReadOnly(true);
  }

  @AfterAll
  static void stop() throws Exception {
    if (agent != null) {
      agent.close();
    }
    if (topics != null) {
      topics.admin.deleteConsumerGroups(List.of(GROUP)).all().get(30, TimeUnit.SECONDS);
      topics.close();
    }
  }

  /** Editing the connection is allowed whatever its flag: that is how it is turned off. */
  private static void setReadOnly(boolean readOnly) throws Exception {
    ObjectNode request = Api.clusterRequest("Prod", LocalKafka.plaintext(), "PLAINTEXT");
    request.put("readOnly", readOnly);
    Api.Reply reply = agent.api.put("/api/v1/clusters/" + agent.clusterId, request);
    assertEquals(200, reply.status(), reply.body());
    assertEquals(readOnly, reply.json().get("readOnly").asBoolean());
  }

  record Write(String method, String path, String body, String contentType) {
    Write(String method, String path, String body) {
      this(method, path, body, "application/json");
    }
  }

  /** Every write endpoint of a cluster, each with a body it would otherwise accept. */
  private static List<Write> writes() throws Exception {
    String t = agent.topic(topic);
    String cluster = "/api/v1/clusters/" + agent.clusterId;
    String user = "nerio-readonly-" + GROUP.substring(GROUP.length() - 8);
    String acl = "{\"resourceType\":\"TOPIC\",\"resourceName\":\"" + topic + "\",\"patternType\":\"LITERAL\","
        + "\"principal\":\"User:" + user + "\",\"host\":\"*\",\"operation\":\"READ\",\"permission\":\"ALLOW\"}";
    String groups = "/api/v1/clusters/" + agent.clusterId + "/consumer-groups/" + GROUP;
    return List.of(
        new Write("POST", t + "/messages", "{\"key\":\"k\",\"value\":\"v\"}"),
        new Write("POST", t + "/messages/import", "{\"key\":\"k\",\"value\":\"v\"}\n", "application/x-ndjson"),
        new Write("POST", agent.topics(), "{\"name\":\"" + topics.unique("new") + "\",\"partitions\":1}"),
        new Write("PUT", t + "/config", "{\"set\":{\"retention.ms\":\"1000\"},\"reset\":[]}"),
        new Write("POST", t + "/partitions", "{\"totalCount\":4}"),
        new Write("POST", t + "/clone", "{\"newName\":\"" + topics.unique("clone") + "\"}"),
        new Write("POST", t + "/rename", "{\"newName\":\"" + topics.unique("renamed") + "\"}"),
        new Write("DELETE", t, null),
        new Write("POST", agent.copies(), "{\"source\":\"" + topic + "\",\"target\":\"" + other + "\"}"),
        new Write("POST", agent.copies() + "/no-such-copy/resume", null),
        new Write("POST", t + "/messages/republish", "{\"records\":[{\"partition\":0,\"offset\":0}],\"target\":\""
            + other + "\"}"),
        // A redrive's dry run writes nothing, but it is refused as well, as a reset's preview is.
        new Write("POST", t + "/messages/republish", "{\"query\":{},\"targetFromHeader\":\"origin\",\"dryRun\":true}"),
        new Write("DELETE", cluster + "/record-jobs/no-such-job", null),
        new Write("POST", groups + "/offsets/reset", "{\"strategy\":\"EARLIEST\",\"topics\":[\"" + topic + "\"]}"),
        // A preview writes nothing, but it is refused as well: the guard does not read bodies.
        new Write("POST", groups + "/offsets/reset",
            "{\"strategy\":\"EARLIEST\",\"topics\":[\"" + topic + "\"],\"dryRun\":true}"),
        new Write("DELETE", groups + "/offsets?topic=" + topic, null),
        new Write("DELETE", groups, null),
        new Write("PUT", cluster + "/brokers/" + brokerId() + "/config", "{\"set\":{\"log.cleaner.threads\":\"2\"},\"reset\":[]}"),
        new Write("POST", cluster + "/elect-leaders", "{\"type\":\"PREFERRED\",\"partitions\":[{\"topic\":\"" + topic
            + "\",\"partition\":0}]}"),
        new Write("POST", cluster + "/reassignments", "{\"partitions\":[{\"topic\":\"" + topic
            + "\",\"partition\":0,\"replicas\":[" + brokerId() + "]}]}"),
        new Write("DELETE", cluster + "/reassignments", "{\"partitions\":[{\"topic\":\"" + topic + "\",\"partition\":0}]}"),
        new Write("POST", t + "/delete-records", "{\"0\":3}"),
        new Write("POST", cluster + "/acls", "{\"bindings\":[" + acl + "]}"),
        new Write("POST", cluster + "/acls/delete", "{\"filters\":[" + acl + "]}"),
        new Write("PUT", cluster + "/quotas", "{\"entity\":{\"user\":\"" + user + "\"},\"set\":{\"producer_byte_rate\":1024},"
            + "\"remove\":[]}"),
        new Write("PUT", cluster + "/scram-users/" + user, "{\"mechanism\":\"SCRAM-SHA-256\",\"password\":\"s3cret-pass\"}"),
        new Write("DELETE", cluster + "/scram-users/" + user + "?mechanism=SCRAM-SHA-256", null));
  }

  private static String brokerId() throws Exception {
    return topics.admin.describeCluster().nodes().get(30, TimeUnit.SECONDS).iterator().next().idString();
  }

  @Test
  void everyWriteIsRefusedAndKafkaIsUnchanged() throws Exception {
    Snapshot before = Snapshot.take();
    for (Write write : writes()) {
      Api.Reply reply = agent.api.send(write.method(), write.path(), write.body(),
          write.body() == null ? Map.of() : Map.of("Content-Type", write.contentType()));
      String what = write.method() + " " + write.path();
      assertEquals(403, reply.status(), what + ": " + reply.body());
      assertEquals("“Prod” is read-only in Nerio. Turn off Read-only in its connection to change it.",
          reply.json().get("message").asText(), what);
      assertEquals("Read-only", reply.json().get("error").asText(), what);
    }
    assertEquals(before, Snapshot.take());

    // Reads and the connection test still answer.
    assertEquals(200, agent.api.get(agent.topic(topic)).status());
    assertEquals(200, agent.api.get("/api/v1/clusters/" + agent.clusterId + "/record-jobs").status(), "jobs stay readable");
    Api.Reply browsed = agent.api.get(agent.topic(topic) + "/messages?limit=10");
    assertEquals(200, browsed.status(), browsed.body());
    assertEquals(10, browsed.json().get("records").size(), browsed.body());
    Api.Reply test = agent.api.post("/api/v1/clusters/" + agent.clusterId + "/test-connection", Map.of());
    assertEquals(200, test.status(), test.body());
    // A reassignment plan only proposes moves: it is no write.
    Api.Reply plan = agent.api.post("/api/v1/clusters/" + agent.clusterId + "/reassignments/plan", Map.of());
    assertTrue(plan.status() != 403, plan.body());
  }

  @Test
  void turningReadOnlyOffAllowsWritesAgain() throws Exception {
    try {
      setReadOnly(false);
      Api.Reply produced = agent.api.post(agent.topic(other) + "/messages", Map.of("key", "k", "value", "v"));
      assertEquals(200, produced.status(), produced.body());
      // An edit that does not name the flag keeps it.
      setReadOnly(true);
      Api.Reply edited = agent.api.put("/api/v1/clusters/" + agent.clusterId,
          Api.clusterRequest("Prod", LocalKafka.plaintext(), "PLAINTEXT"));
      assertTrue(edited.json().get("readOnly").asBoolean(), edited.body());
      assertEquals(403, agent.api.post(agent.topic(other) + "/messages", Map.of("key", "k", "value", "v")).status());
    } finally {
      setReadOnly(true);
    }
  }

  /** What the writes above would change, as Kafka's own Admin client reports it. */
  record Snapshot(Set<String> topicNames, Map<String, Integer> partitions, Map<String, Long> endOffsets,
      String retention, Map<TopicPartition, OffsetAndMetadata> groupOffsets, String brokerCleanerThreads,
      Set<String> scramUsers, Map<String, String> quotas) {
    static Snapshot take() throws Exception {
      var admin = topics.admin;
      Set<String> names = new java.util.TreeSet<>(admin.listTopics().names().get(30, TimeUnit.SECONDS));
      Map<String, Integer> partitions = new TreeMap<>();
      admin.describeTopics(List.of(topic, other)).allTopicNames().get(30, TimeUnit.SECONDS)
          .forEach((name, d) -> partitions.put(name, d.partitions().size()));
      Map<String, Long> ends = new TreeMap<>();
      Map<TopicPartition, OffsetSpec> latest = Map.of(new TopicPartition(topic, 0), OffsetSpec.latest(),
          new TopicPartition(topic, 1), OffsetSpec.latest(), new TopicPartition(other, 0), OffsetSpec.latest());
      admin.listOffsets(latest).all().get(30, TimeUnit.SECONDS).forEach((tp, info) -> ends.put(tp.toString(), info.offset()));
      ConfigResource resource = new ConfigResource(ConfigResource.Type.TOPIC, topic);
      Config config = admin.describeConfigs(List.of(resource)).all().get(30, TimeUnit.SECONDS).get(resource);
      ConfigEntry retention = config.get("retention.ms");
      Map<TopicPartition, OffsetAndMetadata> offsets = admin.listConsumerGroupOffsets(GROUP)
          .partitionsToOffsetAndMetadata().get(30, TimeUnit.SECONDS);
      ConfigResource broker = new ConfigResource(ConfigResource.Type.BROKER, brokerId());
      String cleaners = admin.describeConfigs(List.of(broker)).all().get(30, TimeUnit.SECONDS).get(broker)
          .get("log.cleaner.threads").value();
      Set<String> users = new java.util.TreeSet<>();
      admin.describeUserScramCredentials().all().get(30, TimeUnit.SECONDS).keySet().forEach(users::add);
      Map<String, String> quotas = new TreeMap<>();
      admin.describeClientQuotas(org.apache.kafka.common.quota.ClientQuotaFilter.all()).entities()
          .get(30, TimeUnit.SECONDS).forEach((entity, values) -> quotas.put(entity.toString(), values.toString()));
      return new Snapshot(names, partitions, ends, retention.value(), offsets, cleaners, users, quotas);
    }
  }
}
