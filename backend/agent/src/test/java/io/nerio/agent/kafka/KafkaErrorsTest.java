package io.nerio.agent.kafka;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.connection.ConnectionSettings.SaslMechanism;
import io.nerio.agent.connection.ConnectionSettings.SecurityProtocol;
import io.nerio.agent.core.Problem;
import java.time.Duration;
import java.util.Map;
import java.util.concurrent.ExecutionException;
import org.apache.kafka.common.KafkaException;
import org.apache.kafka.common.config.types.Password;
import org.apache.kafka.common.security.JaasContext;
import org.junit.jupiter.api.Test;

class KafkaErrorsTest {

  /**
   * The client quotes pieces of a broken login text in its errors ("Value not specified for key '…'"): whatever
   * it quotes of a secret in use is masked before the text goes anywhere.
   */
  @Test
  void secretsInKafkasOwnErrorTextsAreMasked() {
    String password = "Scram-line-one-Q1w\nScram-line-two-E4r";
    ConnectionSettings settings = new ConnectionSettings("127.0.0.1:1", SecurityProtocol.SASL_PLAINTEXT,
        SaslMechanism.SCRAM_SHA_256, new ConnectionSettings.SaslLogin("alice", password), null, null);
    // The text as it was built before values were checked, and the client's own complaint about it.
    String jaas = "org.apache.kafka.common.security.scram.ScramLoginModule required username=\"alice\" password=\""
        + password + "\";";
    IllegalArgumentException parse = assertThrows(IllegalArgumentException.class,
        () -> JaasContext.loadClientContext(Map.of("sasl.jaas.config", new Password(jaas))));
    assertTrue(parse.getMessage().contains("Scram-line-two-E4r"), "the client does quote it: " + parse.getMessage());
    Exception failure = new ExecutionException(new KafkaException("Failed to create new KafkaAdminClient", parse));

    try (Gateways gateways = new Gateways()) {
      KafkaGateway gateway = gateways.forCluster("scrub", settings);
      Problem problem = KafkaErrors.classify(failure, "“Orders”", Duration.ofSeconds(10));
      assertFalse(problem.sentence().contains("Scram-line"), problem.sentence());
      assertTrue(problem.sentence().contains(Secrets.MASK), problem.sentence());
      gateway.close();
    }
    // Once no connection uses it, it is no longer a secret in use (and not kept).
    Problem after = KafkaErrors.classify(failure, "“Orders”", Duration.ofSeconds(10));
    assertTrue(after.sentence().contains("Scram-line-two-E4r"));
  }

  @Test
  void classNamesAreLeftOutOfSentences() {
    Exception failure = new KafkaException("Failed to load SSL keystore /tmp/x.jks of type JKS",
        new java.io.EOFException());
    Problem problem = KafkaErrors.classify(failure, "“Orders”", Duration.ofSeconds(10));
    assertEquals("A key or trust store of “Orders” could not be opened (Failed to load SSL keystore /tmp/x.jks of type"
        + " JKS). Check the file and its password.", problem.sentence());

    Exception wrapped = new KafkaException("org.apache.kafka.common.errors.SslAuthenticationException: "
        + "java.io.IOException: handshake went wrong");
    assertEquals("Kafka reported an error for “Orders”: handshake went wrong.",
        KafkaErrors.classify(wrapped, "“Orders”", Duration.ofSeconds(10)).sentence());
  }
}
