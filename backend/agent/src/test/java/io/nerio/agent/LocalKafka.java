package io.nerio.agent;

import static org.junit.jupiter.api.Assertions.fail;

import com.fasterxml.jackson.databind.node.ObjectNode;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.clients.admin.Admin;

/** The local broker that scripts/kafka.sh runs, as described by build/kafka/env.sh. */
final class LocalKafka {
  private LocalKafka() {}

  static String env(String name) {
    String value = System.getenv(name);
    if (value == null || value.isBlank()) {
      fail(name + " is not set; run the suite through backend/agent/test.sh, which starts the local broker");
    }
    return value;
  }

  static String plaintext() {
    return env("NERIO_KAFKA_BOOTSTRAP");
  }

  /** The broker's cluster id, asked with the Kafka client itself rather than through the agent. */
  static String clusterId() throws Exception {
    try (Admin admin = Admin.create(Map.of("bootstrap.servers", plaintext()))) {
      return admin.describeCluster().clusterId().get(20, TimeUnit.SECONDS);
    }
  }

  static ObjectNode sasl(String listenerVar, String protocol, String mechanism) {
    ObjectNode request = Api.clusterRequest("SASL " + mechanism, env(listenerVar), protocol);
    request.put("saslMechanism", mechanism);
    request.put("saslUsername", env("NERIO_KAFKA_SASL_USER"));
    request.put("saslPassword", env("NERIO_KAFKA_SASL_PASSWORD"));
    if (protocol.equals("SASL_SSL")) {
      trust(request);
    }
    return request;
  }

  static ObjectNode mutualTls() {
    ObjectNode request = Api.clusterRequest("Mutual TLS", env("NERIO_KAFKA_SSL_BOOTSTRAP"), "SSL");
    trust(request);
    request.put("sslKeystoreLocation", env("NERIO_KAFKA_KEYSTORE"));
    request.put("sslKeystorePassword", env("NERIO_KAFKA_KEYSTORE_PASSWORD"));
    request.put("sslKeyPassword", env("NERIO_KAFKA_KEY_PASSWORD"));
    return request;
  }

  static void trust(ObjectNode request) {
    request.put("sslTruststoreLocation", env("NERIO_KAFKA_TRUSTSTORE"));
    request.put("sslTruststorePassword", env("NERIO_KAFKA_TRUSTSTORE_PASSWORD"));
  }
}
