package io.nerio.agent.topic;

import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.TopicLookup;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.common.errors.InvalidConfigurationException;
import org.apache.kafka.common.errors.InvalidPartitionsException;
import org.apache.kafka.common.errors.InvalidReplicationFactorException;
import org.apache.kafka.common.errors.InvalidRequestException;
import org.apache.kafka.common.errors.InvalidTopicException;
import org.apache.kafka.common.errors.PolicyViolationException;
import org.apache.kafka.common.errors.TopicAuthorizationException;
import org.apache.kafka.common.errors.TopicDeletionDisabledException;
import org.apache.kafka.common.errors.TopicExistsException;
import org.apache.kafka.common.errors.UnknownTopicIdException;
import org.apache.kafka.common.errors.UnknownTopicOrPartitionException;

/**
 * Kafka's answers about one topic, as sentences that name the topic and what to do. Anything not about the topic
 * (time-outs, logins, TLS) is passed on unchanged to the cluster's error table.
 */
final class TopicErrors {
  private TopicErrors() {}

  static boolean isUnknownTopic(Throwable failure) {
    Throwable t = KafkaErrors.unwrap(failure);
    return t instanceof UnknownTopicOrPartitionException || t instanceof UnknownTopicIdException;
  }

  static Problem notFound(String topic) {
    return new Problem(404, "There is no topic “" + topic + "” on this cluster; it may have been deleted."
        + " Reload the topic list.", "Topic not found");
  }

  /** The topic's description; a missing topic is the 404 that names it, other failures as {@link #translate} says. */
  static TopicDescription describe(Admin admin, String topic, Deadline deadline) throws Exception {
    try {
      return TopicLookup.describe(admin, topic, deadline, () -> notFound(topic));
    } catch (Problem e) {
      throw e;
    } catch (Exception e) {
      throw translate(e, topic);
    }
  }

  static Problem exists(String topic) {
    return new Problem(409, "A topic named “" + topic + "” already exists. Choose another name.", "Topic exists");
  }

  /**
   * The sentence for a failed call about {@code topic}, or the failure itself (unwrapped) for the general table.
   * The answer carries no Kafka cause, so that the general table does not replace the sentence.
   */
  static Exception translate(Throwable failure, String topic) {
    Throwable t = KafkaErrors.unwrap(failure);
    String detail = detail(t);
    if (t instanceof UnknownTopicOrPartitionException || t instanceof UnknownTopicIdException) {
      return notFound(topic);
    }
    if (t instanceof TopicExistsException) {
      return exists(topic);
    }
    if (t instanceof InvalidReplicationFactorException) {
      return Problem.badRequest("Kafka refused the replication factor of “" + topic + "”: " + detail
          + ". Choose a factor no larger than the number of brokers.");
    }
    if (t instanceof InvalidPartitionsException) {
      return Problem.badRequest("Kafka refused the partition count of “" + topic + "”: " + detail + ".");
    }
    if (t instanceof InvalidConfigurationException || t instanceof InvalidRequestException) {
      return Problem.badRequest("Kafka refused the configuration of “" + topic + "”: " + detail
          + ". Check the keys and their values.");
    }
    if (t instanceof PolicyViolationException) {
      return Problem.badRequest("The cluster's topic policy refused this change to “" + topic + "”: " + detail + ".");
    }
    if (t instanceof InvalidTopicException) {
      return Problem.badRequest("Kafka refused the topic name “" + topic + "”: " + detail + ". Choose another name.");
    }
    if (t instanceof TopicDeletionDisabledException) {
      return Problem.badRequest("The cluster does not allow deleting topics, so “" + topic + "” was kept. Ask the"
          + " cluster's administrators to set delete.topic.enable.");
    }
    if (t instanceof TopicAuthorizationException) {
      return new Problem(403, "The user is not allowed to do this on topic “" + topic + "”. Ask the cluster's"
          + " administrators for the permission.", "Not authorized");
    }
    return t instanceof Exception e ? e : new IllegalStateException(t);
  }

  /** Kafka's own first line, without a trailing full stop. */
  static String detail(Throwable t) {
    String message = t.getMessage() == null ? t.getClass().getSimpleName() : t.getMessage().strip();
    message = message.lines().findFirst().orElse("").strip();
    while (message.endsWith(".")) {
      message = message.substring(0, message.length() - 1);
    }
    return message.isEmpty() ? t.getClass().getSimpleName() : message;
  }
}
