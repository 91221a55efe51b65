package io.nerio.agent.topic;

import io.nerio.agent.http.Router;
import io.nerio.agent.topic.TopicRequests.AddPartitions;
import io.nerio.agent.topic.TopicRequests.ConfigUpdate;
import io.nerio.agent.topic.TopicRequests.CreateTopic;
import io.nerio.agent.topic.TopicRequests.NewName;
import io.nerio.agent.topic.TopicRequests.StartCopy;

/** The topic and topic-copy endpoints: each one reads its input, calls the service and answers. */
public final class TopicRoutes {
  private TopicRoutes() {}

  public static void register(Router router, TopicService topics, TopicCopies copy) {
    String base = "/api/v1/clusters/{id}/topics";
    String topic = base + "/{topic}";
    router
        .get(base, ex -> ex.ok(topics.list(ex.path("id"), ex.pageRequest(), ex.queryBoolean("includeInternal", false))))
        .post(base, ex -> ex.json(201, topics.create(ex.path("id"), ex.body(CreateTopic.class))))
        .get(topic, ex -> ex.ok(topics.get(ex.path("id"), ex.path("topic"))))
        .delete(topic, ex -> {
          topics.delete(ex.path("id"), ex.path("topic"));
          ex.noContent();
        })
        .put(topic + "/config", ex -> ex.ok(topics.updateConfig(ex.path("id"), ex.path("topic"), ex.body(ConfigUpdate.class))))
        .post(topic + "/partitions", ex -> ex.ok(topics.addPartitions(ex.path("id"), ex.path("topic"),
            ex.body(AddPartitions.class).totalCount())))
        .post(topic + "/clone", ex -> ex.json(201, topics.cloneTopic(ex.path("id"), ex.path("topic"),
            ex.body(NewName.class).newName())))
        .post(topic + "/rename", ex -> ex.json(201, topics.rename(ex.path("id"), ex.path("topic"),
            ex.body(NewName.class).newName())));

    String copies = "/api/v1/clusters/{id}/topic-copies";
    router
        .post(copies, ex -> ex.json(202, copy.start(ex.path("id"), ex.body(StartCopy.class))))
        .get(copies, ex -> ex.ok(copy.into(ex.path("id"), ex.query("target"))))
        .get(copies + "/{copy}", ex -> ex.ok(copy.get(ex.path("id"), ex.path("copy"))))
        .delete(copies + "/{copy}", ex -> ex.ok(copy.cancel(ex.path("id"), ex.path("copy"))))
        .post(copies + "/{copy}/resume", ex -> ex.json(202, copy.resume(ex.path("id"), ex.path("copy"))));
  }
}
