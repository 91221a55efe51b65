package io.nerio.agent.cluster;

import io.nerio.agent.connection.ConnectionFields;
import io.nerio.agent.connection.RegistryFields;
import io.nerio.agent.connection.ConnectionSettings.RegistryAuth;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.connection.ConnectionSettings.OAuthLogin;
import io.nerio.agent.connection.ConnectionSettings.SaslLogin;
import io.nerio.agent.connection.ConnectionSettings.SaslMechanism;
import io.nerio.agent.connection.ConnectionSettings.SecurityProtocol;
import io.nerio.agent.connection.ConnectionSettings.Tls;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClientConfigs;
import io.nerio.agent.schema.RegistryClient;
import io.nerio.agent.store.StoredCluster;
import java.net.URI;
import java.net.URISyntaxException;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.regex.Pattern;

/**
 * A {@link ClusterRequest} checked and cleaned: text trimmed, blanks made null, settings that do not apply
 * to the chosen protocol and mechanism dropped, and (on update) unchanged secrets taken from the saved record.
 */
record ClusterDraft(String name, String description, String color, ConnectionSettings connection, boolean readOnly) {
  static final int MAX_NAME = 150;

  private static final Pattern HOST = Pattern.compile("[0-9A-Za-z._%-]+|\\[[0-9A-Fa-f:.%A-Za-z]+]");
  private static final Pattern COLOR = Pattern.compile(
      "#[0-9A-Fa-f]{3,8}|[A-Za-z]{3,30}|(rgb|rgba|hsl|hsla)\\([0-9A-Za-z.,%/ +-]{1,60}\\)");

  /** For create (saved is null) and update. */
  static ClusterDraft of(ClusterRequest request, StoredCluster saved) {
    String name = clean(request.name());
    if (name == null) {
      throw Problem.badRequest("Enter a name for the cluster.");
    }
    if (name.length() > MAX_NAME) {
      throw Problem.badRequest("The cluster name can have at most " + MAX_NAME + " characters; shorten it.");
    }
    return build(name, request, saved == null ? null : saved.connection(), saved != null && saved.readOnly());
  }

  /** For the pre-save test, where the name may still be empty. */
  static ClusterDraft forTest(ClusterRequest request) {
    String name = clean(request.name());
    return build(name == null ? "" : name, request, null, false);
  }

  private static ClusterDraft build(String name, ClusterRequest request, ConnectionSettings saved, boolean savedReadOnly) {
    ConnectionFields r = request.connection();
    String bootstrap = bootstrapServers(r.bootstrapServers());
    SecurityProtocol protocol = protocol(r.securityProtocol());

    SaslMechanism mechanism = null;
    SaslLogin sasl = null;
    OAuthLogin oauth = null;
    if (protocol.usesSasl()) {
      mechanism = mechanism(r.saslMechanism());
      boolean savedSasl = saved != null && saved.securityProtocol().usesSasl() && saved.saslMechanism() != null;
      if (mechanism.usesPassword()) {
        SaslLogin kept = savedSasl && saved.saslMechanism().usesPassword() ? saved.sasl() : SaslLogin.NONE;
        sasl = new SaslLogin(
            keepIfNull(clean(loginValue("SASL username", r.saslUsername())), kept.username()),
            keepIfNull(secret(loginValue("SASL password", r.saslPassword())), kept.password()));
        if (sasl.username() == null || sasl.password() == null) {
          throw Problem.badRequest("Enter the SASL username and password.");
        }
      } else {
        OAuthLogin kept = savedSasl && saved.saslMechanism() == SaslMechanism.OAUTHBEARER ? saved.oauth() : OAuthLogin.NONE;
        oauth = new OAuthLogin(
            tokenEndpoint(loginValue("OAuth token endpoint", r.oauthTokenEndpoint())),
            keepIfNull(clean(loginValue("OAuth client ID", r.oauthClientId())), kept.clientId()),
            keepIfNull(secret(loginValue("OAuth client secret", r.oauthClientSecret())), kept.clientSecret()),
            clean(loginValue("OAuth scope", r.oauthScope())));
        if (oauth.clientId() == null || oauth.clientSecret() == null) {
          throw Problem.badRequest("Enter the OAuth client ID and client secret.");
        }
      }
    }

    Tls tls = null;
    if (protocol.usesSsl()) {
      Tls kept = saved != null && saved.securityProtocol().usesSsl() ? saved.tls() : Tls.NONE;
      String truststore = clean(r.sslTruststoreLocation());
      String keystore = clean(r.sslKeystoreLocation());
      tls = new Tls(
          truststore,
          truststore == null ? null : keepIfNull(secret(r.sslTruststorePassword()), kept.truststorePassword()),
          keystore,
          keystore == null ? null : keepIfNull(secret(r.sslKeystorePassword()), kept.keystorePassword()),
          keystore == null ? null : keepIfNull(secret(r.sslKeyPassword()), kept.keyPassword()));
      if (keystore != null && tls.keystorePassword() == null) {
        throw Problem.badRequest("Enter the password of the key store.");
      }
    }

    ConnectionSettings connection = new ConnectionSettings(bootstrap, protocol, mechanism, sasl, oauth, tls,
        registry(request.registry(), saved == null ? SchemaRegistry.NONE : saved.schemaRegistry()));
    boolean readOnly = request.readOnly() != null ? request.readOnly() : savedReadOnly;
    return new ClusterDraft(name, clean(request.description()), color(request.color()), connection, readOnly);
  }

  /**
   * The registry settings, checked as the registry client checks them before its first call; no URL is no registry.
   * Secrets sent as null are kept from the saved registry; those the chosen authentication does not use are dropped.
   */
  static SchemaRegistry registry(RegistryFields r, SchemaRegistry kept) {
    String url = clean(r.schemaRegistryUrl());
    if (url == null) {
      return SchemaRegistry.NONE;
    }
    RegistryAuth auth = r.schemaRegistryAuth() == null || r.schemaRegistryAuth().isBlank() ? RegistryAuth.NONE
        : oneOf(RegistryAuth.class, r.schemaRegistryAuth(), "The schema registry authentication must be NONE, BASIC or BEARER.");
    String truststore = clean(r.schemaRegistryTruststoreLocation());
    SchemaRegistry registry = new SchemaRegistry(url, auth,
        auth == RegistryAuth.BASIC ? clean(r.schemaRegistryUsername()) : null,
        auth == RegistryAuth.BASIC ? keepIfNull(secret(r.schemaRegistryPassword()), kept.password()) : null,
        auth == RegistryAuth.BEARER ? keepIfNull(secret(r.schemaRegistryToken()), kept.token()) : null,
        truststore,
        truststore == null ? null : keepIfNull(secret(r.schemaRegistryTruststorePassword()), kept.truststorePassword()));
    RegistryClient.check(registry);
    return registry;
  }

  /** "host:port" entries separated by commas; returned trimmed and joined without spaces. */
  static String bootstrapServers(String raw) {
    String value = clean(raw);
    if (value == null) {
      throw Problem.badRequest("Enter the bootstrap servers, for example broker-1:9092,broker-2:9092.");
    }
    List<String> servers = new ArrayList<>();
    for (String part : value.split(",")) {
      String server = part.trim();
      if (server.isEmpty()) {
        continue;
      }
      int colon = server.lastIndexOf(':');
      boolean valid = colon > 0 && HOST.matcher(server.substring(0, colon)).matches() && validPort(server.substring(colon + 1));
      if (!valid) {
        throw Problem.badRequest("“" + server + "” is not a valid bootstrap server; write it as host:port, for example broker-1:9092.");
      }
      servers.add(server);
    }
    if (servers.isEmpty()) {
      throw Problem.badRequest("Enter the bootstrap servers, for example broker-1:9092,broker-2:9092.");
    }
    return String.join(",", servers);
  }

  private static boolean validPort(String text) {
    if (text.isEmpty() || text.length() > 5 || !text.chars().allMatch(Character::isDigit)) {
      return false;
    }
    int port = Integer.parseInt(text);
    return port >= 1 && port <= 65535;
  }

  private static SecurityProtocol protocol(String raw) {
    return oneOf(SecurityProtocol.class, raw,
        "The security protocol must be PLAINTEXT, SSL, SASL_PLAINTEXT or SASL_SSL.");
  }

  private static SaslMechanism mechanism(String raw) {
    return oneOf(SaslMechanism.class, raw,
        "The SASL mechanism must be PLAIN, SCRAM_SHA_256, SCRAM_SHA_512 or OAUTHBEARER.");
  }

  /** The constant with exactly this name; anything else is refused with the sentence. */
  private static <E extends Enum<E>> E oneOf(Class<E> type, String raw, String refusal) {
    String value = clean(raw);
    if (value != null) {
      for (E constant : type.getEnumConstants()) {
        if (constant.name().equals(value)) {
          return constant;
        }
      }
    }
    throw Problem.badRequest(refusal);
  }

  private static String tokenEndpoint(String raw) {
    String value = clean(raw);
    if (value == null) {
      throw Problem.badRequest("Enter the OAuth token endpoint URL.");
    }
    try {
      URI uri = new URI(value);
      String scheme = uri.getScheme() == null ? "" : uri.getScheme().toLowerCase(Locale.ROOT);
      // A comma would smuggle a second address into the client's list of allowed token endpoints.
      if ((scheme.equals("http") || scheme.equals("https")) && uri.getHost() != null && value.indexOf(',') < 0) {
        return value;
      }
    } catch (URISyntaxException e) {
      // reported below
    }
    throw Problem.badRequest("The OAuth token endpoint must be an http:// or https:// URL.");
  }

  private static String color(String raw) {
    String value = clean(raw);
    if (value != null && !COLOR.matcher(value).matches()) {
      throw Problem.badRequest("The colour must be a CSS colour such as #23408e.");
    }
    return value;
  }

  /**
   * A value that ends up in the client's login configuration, where a line break or another control character
   * would end the value and let the rest be read as options of its own: refused, whatever the mechanism.
   */
  static String loginValue(String field, String value) {
    if (value != null && ClientConfigs.hasControlCharacter(value)) {
      throw Problem.badRequest("The " + field + " must not contain line breaks or other control characters.");
    }
    return value;
  }

  /** Trimmed text, or null when blank. */
  static String clean(String value) {
    if (value == null) {
      return null;
    }
    String trimmed = value.strip();
    return trimmed.isEmpty() ? null : trimmed;
  }

  /** Secrets are taken as typed (spaces may belong to them); only an empty one counts as not given. */
  private static String secret(String value) {
    return value == null || value.isEmpty() ? null : value;
  }

  private static String keepIfNull(String given, String saved) {
    return given != null ? given : saved;
  }
}
