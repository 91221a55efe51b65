package io.nerio.agent.kafka;

import io.nerio.agent.connection.ConnectionSettings;

import static org.junit.jupiter.api.Assertions.assertEquals;

import io.nerio.agent.connection.ConnectionSettings.SaslMechanism;
import java.util.List;
import java.util.Map;
import javax.security.auth.login.AppConfigurationEntry;
import org.apache.kafka.common.config.SaslConfigs;
import org.apache.kafka.common.config.types.Password;
import org.apache.kafka.common.security.JaasContext;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class ClientConfigsTest {

  /** Whatever the user types, Kafka's own JAAS parser reads back exactly that user name and password. */
  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
      "alice|plain-secret",
      "al\"ice|pa\"ss",
      "back\\slash|ends with \\",
      "x\" password=\"injected|y\" other=\"z",
      "semi;colon|} KafkaClient { evil required;",
  })
  void jaasValuesCannotBreakOutOfTheirQuotes(String username, String password) {
    for (SaslMechanism mechanism : new SaslMechanism[] {SaslMechanism.PLAIN, SaslMechanism.SCRAM_SHA_512}) {
      String jaas = ClientConfigs.passwordJaas(mechanism, username, password);
      List<AppConfigurationEntry> entries =
          JaasContext.loadClientContext(Map.of(SaslConfigs.SASL_JAAS_CONFIG, new Password(jaas))).configurationEntries();
      assertEquals(1, entries.size(), jaas);
      Map<String, ?> options = entries.get(0).getOptions();
      assertEquals(Map.of("username", username, "password", password), options, jaas);
    }
  }
}
