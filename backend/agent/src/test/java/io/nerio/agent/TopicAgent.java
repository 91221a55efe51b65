package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.fail;

import com.fasterxml.jackson.databind.JsonNode;
import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.function.Predicate;

/** An agent with one saved cluster, and the topic paths of that cluster, for the topic, message and group tests. */
final class TopicAgent implements AutoCloseable {
  final AgentProcess agent;
  final Api api;
  final String clusterId;

  private TopicAgent(AgentProcess agent, Api api, String clusterId) {
    this.agent = agent;
    this.api = api;
    this.clusterId = clusterId;
  }

  static TopicAgent start(String bootstrap, Map<String, String> env) throws Exception {
    AgentProcess agent = AgentProcess.start(Files.createTempDirectory("nerio-topics-"), new HashMap<>(env));
    agent.awaitReady();
    Api api = new Api(agent);
    Api.Reply created = api.post("/api/v1/clusters", Api.clusterRequest("Topics", bootstrap, "PLAINTEXT"));
    assertEquals(201, created.status(), created.body());
    return new TopicAgent(agent, api, created.json().get("id").asText());
  }

  String topics() {
    return "/api/v1/clusters/" + clusterId + "/topics";
  }

  String topic(String name) {
    return topics() + "/" + URLEncoder.encode(name, StandardCharsets.UTF_8);
  }

  String copies() {
    return "/api/v1/clusters/" + clusterId + "/topic-copies";
  }

  JsonNode detail(String name) throws Exception {
    Api.Reply reply = api.get(topic(name));
    assertEquals(200, reply.status(), reply.body());
    return reply.json();
  }

  /** The answer of a GET once it satisfies the condition; fails after the time given. */
  JsonNode await(String path, long seconds, Predicate<JsonNode> done) throws Exception {
    long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
    JsonNode last = null;
    while (System.nanoTime() < end) {
      Api.Reply reply = api.get(path);
      assertEquals(200, reply.status(), reply.body());
      last = reply.json();
      if (done.test(last)) {
        return last;
      }
      Thread.sleep(100);
    }
    fail("not reached within " + seconds + " s; last answer: " + last);
    return last;
  }

  /** The first line of the agent's log that holds the text, once one does; fails with the reason after the wait. */
  String awaitLogLine(String text, long seconds, String reason) throws Exception {
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
    while (!agent.output().contains(text)) {
      if (System.nanoTime() > deadline) {
        fail(reason + ":\n" + agent.output());
      }
      Thread.sleep(100);
    }
    return agent.output().lines().filter(l -> l.contains(text)).findFirst().orElseThrow();
  }

  @Override
  public void close() throws Exception {
    agent.close();
  }
}
