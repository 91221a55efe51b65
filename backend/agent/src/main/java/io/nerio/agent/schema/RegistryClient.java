package io.nerio.agent.schema;

import com.fasterxml.jackson.core.type.TypeReference;
import com.fasterxml.jackson.databind.DeserializationFeature;
import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.json.JsonMapper;
import io.nerio.agent.connection.ConnectionSettings.SchemaRegistry;
import io.nerio.agent.core.Problem;
import io.nerio.agent.schema.RegistryTypes.Registered;
import io.nerio.agent.schema.RegistryTypes.SchemaById;
import io.nerio.agent.schema.RegistryTypes.SchemaText;
import io.nerio.agent.schema.RegistryTypes.SubjectVersion;
import io.nerio.agent.schema.RegistryTypes.Usage;
import java.io.IOException;
import java.io.InputStream;
import java.net.ConnectException;
import java.net.URI;
import java.net.URLEncoder;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.net.http.HttpTimeoutException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyStore;
import java.time.Duration;
import java.util.Base64;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import javax.net.ssl.SSLContext;
import javax.net.ssl.SSLException;
import javax.net.ssl.TrustManagerFactory;

/**
 * A client of one schema registry's REST API, on the JDK's HTTP client. Every call is bounded; every failure
 * becomes a {@link Problem} whose sentence says what failed. Thread-safe.
 */
public final class RegistryClient {
  /** The longest any one call may take, connecting included. */
  public static final Duration CALL_TIMEOUT = Duration.ofSeconds(5);

  private static final String CONTENT_TYPE = "application/vnd.schemaregistry.v1+json";
  private static final ObjectMapper JSON = JsonMapper.builder()
      .disable(DeserializationFeature.FAIL_ON_UNKNOWN_PROPERTIES)
      .build();

  private final URI base;
  private final String address;
  private final String authorization;
  private final HttpClient http;

  /**
   * @param connectionTruststore the connection's trust store, used when the settings name none of their own; null
   *     for the JDK's default trust
   */
  public RegistryClient(SchemaRegistry settings, Truststore connectionTruststore) {
    this.base = baseUri(settings);
    this.address = base.getScheme() + "://" + base.getRawAuthority();
    this.authorization = authorization(settings);
    Truststore trust = settings.truststoreLocation() != null
        ? new Truststore(settings.truststoreLocation(), settings.truststorePassword())
        : connectionTruststore;
    HttpClient.Builder builder = HttpClient.newBuilder()
        .connectTimeout(CALL_TIMEOUT)
        .followRedirects(HttpClient.Redirect.NEVER);
    if (base.getScheme().equals("https") && trust != null) {
      builder.sslContext(trust.sslContext());
    }
    this.http = builder.build();
  }

  /** Checks the settings as the first call would (URL and login); a {@link Problem} with status 400 otherwise. */
  public static void check(SchemaRegistry settings) {
    baseUri(settings);
    authorization(settings);
  }

  /** A trust store file: PKCS12 or JKS (the JDK tells them apart), or PEM certificates. */
  public record Truststore(String location, String password) {
    SSLContext sslContext() {
      try {
        KeyStore store;
        Path path = Path.of(location);
        String name = location.toLowerCase(Locale.ROOT);
        if (name.endsWith(".pem") || name.endsWith(".crt")) {
          store = KeyStore.getInstance(KeyStore.getDefaultType());
          store.load(null, null);
          var factory = java.security.cert.CertificateFactory.getInstance("X.509");
          int n = 0;
          try (InputStream in = Files.newInputStream(path)) {
            for (var cert : factory.generateCertificates(in)) {
              store.setCertificateEntry("cert-" + n++, cert);
            }
          }
        } else {
          store = KeyStore.getInstance(path.toFile(), password == null ? null : password.toCharArray());
        }
        TrustManagerFactory tmf = TrustManagerFactory.getInstance(TrustManagerFactory.getDefaultAlgorithm());
        tmf.init(store);
        SSLContext context = SSLContext.getInstance("TLS");
        context.init(null, tmf.getTrustManagers(), null);
        return context;
      } catch (Exception e) {
        // The store's own message can name the file but never its password.
        throw badSettings("The schema registry trust store " + location + " could not be read.");
      }
    }

    @Override
    public String toString() {
      return "Truststore[" + location + "]";
    }
  }

  /** The address, as shown in sentences. */
  public String address() {
    return address;
  }

  public SchemaById schemaById(int id) {
    return get("schemas/ids/" + id, new TypeReference<>() {});
  }

  /** The subjects and versions that use a schema id. */
  public List<Usage> usages(int id) {
    return get("schemas/ids/" + id + "/versions", new TypeReference<>() {});
  }

  public List<String> subjects() {
    return get("subjects", new TypeReference<>() {});
  }

  public List<Integer> versions(String subject) {
    return get("subjects/" + segment(subject) + "/versions", new TypeReference<>() {});
  }

  /** @param version a number, or "latest" */
  public SubjectVersion version(String subject, String version) {
    return get("subjects/" + segment(subject) + "/versions/" + segment(version), new TypeReference<>() {});
  }

  /** Registers a schema under a subject; the registry answers the id, and a lookup then gives the version. */
  public Registered register(String subject, SchemaText schema) {
    JsonNode answer = send("POST", "subjects/" + segment(subject) + "/versions", schema, new TypeReference<>() {});
    SubjectVersion found = lookup(subject, schema);
    return new Registered(answer.path("id").asInt(found.id()), found.version());
  }

  /** The version of a subject that holds this schema (404 when none does). */
  public SubjectVersion lookup(String subject, SchemaText schema) {
    return send("POST", "subjects/" + segment(subject), schema, new TypeReference<>() {});
  }

  /** Soft-deletes a subject; answers the versions deleted. */
  public List<Integer> deleteSubject(String subject) {
    return send("DELETE", "subjects/" + segment(subject), null, new TypeReference<>() {});
  }

  public int deleteVersion(String subject, int version) {
    return send("DELETE", "subjects/" + segment(subject) + "/versions/" + version, null, new TypeReference<Integer>() {});
  }

  /** The compatibility level of a subject (its own, or the global one), or the global one for a null subject. */
  public String compatibility(String subject) {
    String path = subject == null ? "config" : "config/" + segment(subject) + "?defaultToGlobal=true";
    JsonNode answer = get(path, new TypeReference<>() {});
    return answer.path("compatibilityLevel").asText(answer.path("compatibility").asText(null));
  }

  public String setCompatibility(String subject, String level) {
    String path = subject == null ? "config" : "config/" + segment(subject);
    JsonNode answer = send("PUT", path, Map.of("compatibility", level), new TypeReference<>() {});
    return answer.path("compatibility").asText(answer.path("compatibilityLevel").asText(level));
  }

  private <T> T get(String path, TypeReference<T> type) {
    return send("GET", path, null, type);
  }

  private <T> T send(String method, String path, Object body, TypeReference<T> type) {
    HttpRequest.Builder request = HttpRequest.newBuilder(base.resolve(path))
        .timeout(CALL_TIMEOUT)
        .header("Accept", CONTENT_TYPE + ", application/json");
    if (authorization != null) {
      request.header("Authorization", authorization);
    }
    try {
      if (body != null) {
        request.header("Content-Type", CONTENT_TYPE)
            .method(method, HttpRequest.BodyPublishers.ofByteArray(JSON.writeValueAsBytes(body)));
      } else {
        request.method(method, HttpRequest.BodyPublishers.noBody());
      }
      HttpResponse<byte[]> response = http.send(request.build(), HttpResponse.BodyHandlers.ofByteArray());
      if (response.statusCode() / 100 != 2) {
        throw refusal(response);
      }
      try {
        return JSON.readValue(response.body(), type);
      } catch (IOException e) {
        throw notARegistry(response.statusCode());
      }
    } catch (HttpTimeoutException e) {
      throw new Problem(504, "The schema registry at " + address + " did not answer within "
          + CALL_TIMEOUT.toSeconds() + " s.", "Schema registry timeout");
    } catch (ConnectException e) {
      throw new Problem(502, "Could not connect to the schema registry at " + address
          + ": the connection was refused. Is the registry running at that address?", "Schema registry unreachable");
    } catch (SSLException e) {
      throw new Problem(502, "The TLS connection to the schema registry at " + address + " failed: "
          + e.getMessage() + ". Check its trust store.", "Schema registry TLS failure");
    } catch (IOException e) {
      throw new Problem(502, "Could not reach the schema registry at " + address + ": "
          + (e.getMessage() == null ? e.getClass().getSimpleName() : e.getMessage()) + ".",
          "Schema registry unreachable");
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      throw new Problem(503, "The call to the schema registry was interrupted.", "Interrupted");
    }
  }

  /**
   * The registry's base address, checked: http or https, a host, and no user name, query or fragment in it (a
   * password in the address would be shown wherever the address is). Throws a 400 problem otherwise.
   */
  private static URI baseUri(SchemaRegistry settings) {
    String url = settings.url();
    if (url == null || url.isBlank()) {
      throw badSettings("The schema registry needs a URL.");
    }
    URI uri;
    try {
      uri = new URI(url.strip());
    } catch (Exception e) {
      throw badSettings("The schema registry URL is not a valid address.");
    }
    String scheme = uri.getScheme() == null ? "" : uri.getScheme().toLowerCase(Locale.ROOT);
    if (!scheme.equals("http") && !scheme.equals("https")) {
      throw badSettings("The schema registry URL must start with http:// or https://.");
    }
    if (uri.getHost() == null) {
      throw badSettings("The schema registry URL has no host.");
    }
    if (uri.getRawUserInfo() != null) {
      throw badSettings(
          "The schema registry URL must not hold a user name or password; use basic authentication instead.");
    }
    if (uri.getRawQuery() != null || uri.getRawFragment() != null) {
      throw badSettings("The schema registry URL must not have a query or a fragment.");
    }
    String path = uri.getRawPath() == null ? "" : uri.getRawPath();
    return URI.create(scheme + "://" + uri.getRawAuthority() + (path.endsWith("/") ? path : path + "/"));
  }

  /** The checked Authorization header value, or null for none. */
  private static String authorization(SchemaRegistry settings) {
    String username = settings.username();
    String password = settings.password();
    String token = settings.token();
    switch (settings.auth()) {
      case BASIC -> {
        if (blank(username) || password == null) {
          throw badSettings("Basic authentication to the schema registry needs a user name and a password.");
        }
        if (username.indexOf(':') >= 0) {
          throw badSettings("The schema registry user name must not contain a colon.");
        }
        String pair = username + ":" + password;
        headerSafe(pair);
        return "Basic " + Base64.getEncoder().encodeToString(pair.getBytes(StandardCharsets.UTF_8));
      }
      case BEARER -> {
        if (blank(token)) {
          throw badSettings("Bearer authentication to the schema registry needs a token.");
        }
        headerSafe(token);
        return "Bearer " + token.strip();
      }
      default -> {
        return null;
      }
    }
  }

  /** A 400 for settings the registry cannot be reached with. */
  static Problem badSettings(String sentence) {
    return new Problem(400, sentence, "Invalid schema registry settings");
  }

  /** No value may end the header line early. */
  private static void headerSafe(String value) {
    if (value.chars().anyMatch(c -> c < 0x20 || c == 0x7f)) {
      throw badSettings("The schema registry credentials contain a line break or another control character.");
    }
  }

  private static boolean blank(String s) {
    return s == null || s.isBlank();
  }

  /** True when the registry itself could not be used (down, slow, TLS, refused login), not one request refused. */
  static boolean unavailable(Problem problem) {
    int status = problem.status();
    return status == 502 || status == 504 || status == 401 || status == 403;
  }

  private Problem refusal(HttpResponse<byte[]> response) {
    int status = response.statusCode();
    if (status == 401) {
      return new Problem(401, "The schema registry at " + address
          + " refused the login (401): check the user name and password or the token.", "Schema registry login refused");
    }
    if (status == 403) {
      return new Problem(403, "The schema registry at " + address
          + " does not allow this to these credentials (403).", "Schema registry access denied");
    }
    JsonNode error;
    try {
      error = JSON.readTree(response.body());
    } catch (IOException e) {
      error = null;
    }
    if (error == null || !error.hasNonNull("error_code") || !error.path("message").isTextual()) {
      return notARegistry(status);
    }
    String message = error.get("message").asText();
    int code = error.get("error_code").asInt();
    int answer = status >= 500 ? 502 : status;
    return new Problem(answer, "The schema registry refused: " + stop(message), reason(code, status));
  }

  private static String reason(int code, int status) {
    return switch (code) {
      case 40401 -> "Subject not found";
      case 40402 -> "Version not found";
      case 40403 -> "Schema not found";
      case 409 -> "Incompatible schema";
      case 42201 -> "Invalid schema";
      default -> status >= 500 ? "Schema registry failure" : "Schema registry refusal";
    };
  }

  private Problem notARegistry(int status) {
    return new Problem(502, "The address " + address + " did not answer as a schema registry (HTTP "
        + status + ").", "Not a schema registry");
  }

  private static String stop(String sentence) {
    String s = sentence.strip();
    return s.endsWith(".") ? s : s + ".";
  }

  private static String segment(String value) {
    if (value == null || value.isEmpty()) {
      throw Problem.badRequest("A subject or version is missing.");
    }
    // "." and ".." would move the request to another of the registry's paths.
    if (value.equals(".") || value.equals("..")) {
      throw Problem.badRequest("“" + value + "” is not a subject name the agent can pass to the registry.");
    }
    return URLEncoder.encode(value, StandardCharsets.UTF_8).replace("+", "%20");
  }
}
