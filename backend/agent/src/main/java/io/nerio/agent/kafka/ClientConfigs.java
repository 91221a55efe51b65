package io.nerio.agent.kafka;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.connection.ConnectionSettings.SaslMechanism;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;
import org.apache.kafka.clients.CommonClientConfigs;
import org.apache.kafka.clients.admin.AdminClientConfig;
import org.apache.kafka.clients.consumer.ConsumerConfig;
import org.apache.kafka.clients.producer.ProducerConfig;
import org.apache.kafka.common.config.ConfigException;
import org.apache.kafka.common.config.SaslConfigs;
import org.apache.kafka.common.config.SslConfigs;
import org.apache.kafka.common.serialization.ByteArrayDeserializer;
import org.apache.kafka.common.serialization.ByteArraySerializer;

/** Turns saved connection settings into the Kafka client's configuration. */
public final class ClientConfigs {
  static final String OAUTH_LOGIN_HANDLER =
      "org.apache.kafka.common.security.oauthbearer.OAuthBearerLoginCallbackHandler";

  private static final String PEM = "PEM";
  private static final int READER_FETCH_WAIT_MS = 0;
  /**
   * Every client's wait for one broker's answer, and the Admin's and consumer's bound on a whole call. Short, so
   * that a cluster that does not answer costs seconds, not the client's default of minutes; every call also
   * carries its own deadline.
   */
  private static final int REQUEST_TIMEOUT_MS = 8000;
  private static final int API_TIMEOUT_MS = 10000;

  private ClientConfigs() {}

  /** The Admin client's configuration. */
  public static Map<String, Object> admin(ConnectionSettings s, String clientId) {
    Map<String, Object> props = common(s, clientId);
    props.put(AdminClientConfig.DEFAULT_API_TIMEOUT_MS_CONFIG, API_TIMEOUT_MS);
    return props;
  }

  /** The idempotent producer: every record acknowledged by all in-sync replicas, none written twice. */
  public static Map<String, Object> producer(ConnectionSettings s, String clientId) {
    Map<String, Object> props = common(s, clientId);
    props.put(ProducerConfig.KEY_SERIALIZER_CLASS_CONFIG, ByteArraySerializer.class);
    props.put(ProducerConfig.VALUE_SERIALIZER_CLASS_CONFIG, ByteArraySerializer.class);
    props.put(ProducerConfig.ACKS_CONFIG, "all");
    props.put(ProducerConfig.ENABLE_IDEMPOTENCE_CONFIG, true);
    // How long send() may wait for metadata (an unknown topic, a silent cluster) before it gives up.
    props.put(ProducerConfig.MAX_BLOCK_MS_CONFIG, 10000L);
    props.put(ProducerConfig.DELIVERY_TIMEOUT_MS_CONFIG, 30000);
    return props;
  }

  /** How long a bulk producer's send may wait for room or metadata, and each record for its acknowledgement. */
  public static final long BULK_MAX_BLOCK_MS = 15_000;
  public static final int BULK_DELIVERY_TIMEOUT_MS = 60_000;

  /**
   * A producer of a bulk job's own (a topic copy, a republish): the idempotent producer's settings, with large
   * batches, and bounded waits so that a deleted target ends the job instead of hanging it.
   */
  public static Map<String, Object> bulkProducer(ConnectionSettings s, String clientId) {
    Map<String, Object> props = producer(s, clientId);
    props.put(ProducerConfig.LINGER_MS_CONFIG, 20);
    props.put(ProducerConfig.BATCH_SIZE_CONFIG, 1024 * 1024);
    props.put(ProducerConfig.MAX_BLOCK_MS_CONFIG, BULK_MAX_BLOCK_MS);
    props.put(ProducerConfig.REQUEST_TIMEOUT_MS_CONFIG, 30_000);
    props.put(ProducerConfig.DELIVERY_TIMEOUT_MS_CONFIG, BULK_DELIVERY_TIMEOUT_MS);
    return props;
  }

  /** A consumer without a group: the caller assigns and seeks; nothing is committed, no topic is created. */
  public static Map<String, Object> consumer(ConnectionSettings s, String clientId) {
    Map<String, Object> props = common(s, clientId);
    props.put(ConsumerConfig.KEY_DESERIALIZER_CLASS_CONFIG, ByteArrayDeserializer.class);
    props.put(ConsumerConfig.VALUE_DESERIALIZER_CLASS_CONFIG, ByteArrayDeserializer.class);
    props.put(ConsumerConfig.ENABLE_AUTO_COMMIT_CONFIG, false);
    props.put(ConsumerConfig.ALLOW_AUTO_CREATE_TOPICS_CONFIG, false);
    props.put(ConsumerConfig.DEFAULT_API_TIMEOUT_MS_CONFIG, API_TIMEOUT_MS);
    props.put(ConsumerConfig.FETCH_MAX_WAIT_MS_CONFIG, 100);
    // The system's own socket buffer grows with the traffic; the client's fixed 64 KiB slows every large fetch.
    props.put(ConsumerConfig.RECEIVE_BUFFER_CONFIG, -1);
    return props;
  }

  /**
   * A consumer that reads through many records at once (a search, an export): larger fetches and polls cost fewer
   * round trips and less work per record. What it holds stays bounded by one fetch, whatever the partition count;
   * a poll's records are few enough that a scan still looks for a Stop several times a second on a busy machine.
   */
  public static Map<String, Object> scanner(ConnectionSettings s, String clientId) {
    Map<String, Object> props = consumer(s, clientId);
    props.put(ConsumerConfig.MAX_POLL_RECORDS_CONFIG, 2000);
    props.put(ConsumerConfig.MAX_PARTITION_FETCH_BYTES_CONFIG, 4 << 20);
    props.put(ConsumerConfig.FETCH_MAX_BYTES_CONFIG, 16 << 20);
    return props;
  }

  /**
   * A consumer lent out for one bounded read after another. A read that reached the end of a partition leaves a
   * fetch waiting at the broker, and the next read with the same consumer cannot fetch before it returns; such a
   * reader never waits for new records, so the broker need not hold its fetches at all.
   */
  public static Map<String, Object> reader(ConnectionSettings s, String clientId) {
    Map<String, Object> props = consumer(s, clientId);
    props.put(ConsumerConfig.FETCH_MAX_WAIT_MS_CONFIG, READER_FETCH_WAIT_MS);
    return props;
  }

  private static Map<String, Object> common(ConnectionSettings s, String clientId) {
    Map<String, Object> props = new HashMap<>();
    props.put(CommonClientConfigs.BOOTSTRAP_SERVERS_CONFIG, s.bootstrapServers());
    props.put(CommonClientConfigs.CLIENT_ID_CONFIG, clientId);
    props.put(CommonClientConfigs.REQUEST_TIMEOUT_MS_CONFIG, REQUEST_TIMEOUT_MS);
    props.put(CommonClientConfigs.SOCKET_CONNECTION_SETUP_TIMEOUT_MS_CONFIG, 5000L);
    props.put(CommonClientConfigs.SOCKET_CONNECTION_SETUP_TIMEOUT_MAX_MS_CONFIG, 8000L);
    props.put(CommonClientConfigs.RECONNECT_BACKOFF_MS_CONFIG, 200L);
    props.put(CommonClientConfigs.RECONNECT_BACKOFF_MAX_MS_CONFIG, 5000L);
    props.put(CommonClientConfigs.RETRY_BACKOFF_MAX_MS_CONFIG, 2000L);
    security(s, props);
    return props;
  }

  static void security(ConnectionSettings s, Map<String, Object> props) {
    props.put(CommonClientConfigs.SECURITY_PROTOCOL_CONFIG, s.securityProtocol().name());
    if (s.securityProtocol().usesSasl()) {
      SaslMechanism mechanism = s.saslMechanism();
      props.put(SaslConfigs.SASL_MECHANISM, mechanism.kafkaName());
      if (mechanism == SaslMechanism.OAUTHBEARER) {
        props.put(SaslConfigs.SASL_JAAS_CONFIG,
            "org.apache.kafka.common.security.oauthbearer.OAuthBearerLoginModule required;");
        props.put(SaslConfigs.SASL_LOGIN_CALLBACK_HANDLER_CLASS, OAUTH_LOGIN_HANDLER);
        props.put(SaslConfigs.SASL_OAUTHBEARER_TOKEN_ENDPOINT_URL, s.oauth().tokenEndpoint());
        props.put(SaslConfigs.SASL_OAUTHBEARER_CLIENT_CREDENTIALS_CLIENT_ID, s.oauth().clientId());
        props.put(SaslConfigs.SASL_OAUTHBEARER_CLIENT_CREDENTIALS_CLIENT_SECRET, s.oauth().clientSecret());
        if (s.oauth().scope() != null) {
          props.put(SaslConfigs.SASL_OAUTHBEARER_SCOPE, s.oauth().scope());
        }
        // The token request is made while the client is built; keep it bounded too.
        props.put(SaslConfigs.SASL_LOGIN_CONNECT_TIMEOUT_MS, 4000);
        props.put(SaslConfigs.SASL_LOGIN_READ_TIMEOUT_MS, 4000);
        props.put(SaslConfigs.SASL_LOGIN_RETRY_BACKOFF_MS, 200L);
        props.put(SaslConfigs.SASL_LOGIN_RETRY_BACKOFF_MAX_MS, 1000L);
      } else {
        props.put(SaslConfigs.SASL_JAAS_CONFIG, passwordJaas(mechanism, s.sasl().username(), s.sasl().password()));
      }
    }
    if (s.securityProtocol().usesSsl()) {
      // PEM files have no store password, and Kafka refuses one for them: a PEM trust store is read without
      // one, and for a PEM key store the password given protects the private key inside it.
      if (s.tls().truststoreLocation() != null) {
        String type = storeType(s.tls().truststoreLocation());
        props.put(SslConfigs.SSL_TRUSTSTORE_LOCATION_CONFIG, s.tls().truststoreLocation());
        props.put(SslConfigs.SSL_TRUSTSTORE_TYPE_CONFIG, type);
        if (s.tls().truststorePassword() != null && !type.equals(PEM)) {
          props.put(SslConfigs.SSL_TRUSTSTORE_PASSWORD_CONFIG, s.tls().truststorePassword());
        }
      }
      if (s.tls().keystoreLocation() != null) {
        String type = storeType(s.tls().keystoreLocation());
        props.put(SslConfigs.SSL_KEYSTORE_LOCATION_CONFIG, s.tls().keystoreLocation());
        props.put(SslConfigs.SSL_KEYSTORE_TYPE_CONFIG, type);
        String keyPassword = s.tls().keyPassword();
        if (type.equals(PEM)) {
          keyPassword = keyPassword != null ? keyPassword : s.tls().keystorePassword();
        } else if (s.tls().keystorePassword() != null) {
          props.put(SslConfigs.SSL_KEYSTORE_PASSWORD_CONFIG, s.tls().keystorePassword());
        }
        if (keyPassword != null) {
          props.put(SslConfigs.SSL_KEY_PASSWORD_CONFIG, keyPassword);
        }
      }
    }
  }

  /** The JAAS line for PLAIN and SCRAM, with the values quoted so that no value can add options of its own. */
  static String passwordJaas(SaslMechanism mechanism, String username, String password) {
    String module = mechanism == SaslMechanism.PLAIN
        ? "org.apache.kafka.common.security.plain.PlainLoginModule"
        : "org.apache.kafka.common.security.scram.ScramLoginModule";
    return module + " required username=" + quote(username) + " password=" + quote(password) + ";";
  }

  /**
   * Quoted for the JAAS text; control characters are refused when the connection is saved, and checked again here
   * so that no value from anywhere can end the line early.
   */
  static String quote(String value) {
    if (hasControlCharacter(value)) {
      throw new ConfigException("a login value contains a line break or another control character");
    }
    return "\"" + value.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
  }

  /** C0 controls (NUL, tab, CR, LF and the rest) and DEL. */
  public static boolean hasControlCharacter(String value) {
    return value.chars().anyMatch(c -> c < 0x20 || c == 0x7f);
  }

  /** Key and trust stores by file name: PKCS12 and PEM by their usual extensions, JKS otherwise. */
  static String storeType(String location) {
    String name = location.toLowerCase(Locale.ROOT);
    if (name.endsWith(".p12") || name.endsWith(".pfx") || name.endsWith(".pkcs12")) {
      return "PKCS12";
    }
    if (name.endsWith(".pem") || name.endsWith(".crt")) {
      return PEM;
    }
    return "JKS";
  }

  /** A sentence when a store file named in the settings cannot be read, else null. */
  public static String unreadableStore(ConnectionSettings s) {
    if (!s.securityProtocol().usesSsl()) {
      return null;
    }
    String trust = unreadable(s.tls().truststoreLocation());
    if (trust != null) {
      return "The trust store file " + s.tls().truststoreLocation() + " " + trust + ".";
    }
    String key = unreadable(s.tls().keystoreLocation());
    if (key != null) {
      return "The key store file " + s.tls().keystoreLocation() + " " + key + ".";
    }
    return null;
  }

  private static String unreadable(String location) {
    if (location == null) {
      return null;
    }
    try {
      Path path = Path.of(location);
      if (!Files.exists(path)) {
        return "does not exist";
      }
      if (!Files.isRegularFile(path) || !Files.isReadable(path)) {
        return "cannot be read";
      }
      return null;
    } catch (InvalidPathException e) {
      return "is not a valid path";
    }
  }
}
