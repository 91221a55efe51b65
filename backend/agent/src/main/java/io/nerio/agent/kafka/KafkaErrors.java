package io.nerio.agent.kafka;

import io.nerio.agent.core.Problem;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collections;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Set;
import java.util.concurrent.CompletionException;
import java.util.concurrent.ExecutionException;
import java.util.function.Predicate;
import java.util.regex.Pattern;
import javax.security.auth.login.LoginException;
import org.apache.kafka.common.KafkaException;
import org.apache.kafka.common.config.ConfigException;
import org.apache.kafka.common.errors.AuthenticationException;
import org.apache.kafka.common.errors.AuthorizationException;
import org.apache.kafka.common.errors.SaslAuthenticationException;
import org.apache.kafka.common.errors.SslAuthenticationException;
import org.apache.kafka.common.errors.TimeoutException;
import org.apache.kafka.common.errors.UnsupportedVersionException;

/**
 * The table from Kafka failures to answers: status, a sentence naming the cluster and what to check, and a
 * short reason. Rows are tried in order against every exception in the cause chain, so the most specific
 * known failure wins over the wrappers around it.
 */
public final class KafkaErrors {

  @FunctionalInterface
  private interface Sentence {
    String of(String subject, String detail, Duration timeout);
  }

  private record Row(Predicate<Throwable> matches, int status, String reason, Sentence sentence) {
    Row(Class<? extends Throwable> type, int status, String reason, Sentence sentence) {
      this(type::isInstance, status, reason, sentence);
    }
  }

  /** Kafka's own wording when a key or trust store file cannot be opened (wrong password, wrong format). */
  private static boolean storeNotLoaded(Throwable t) {
    return t instanceof KafkaException && t.getMessage() != null
        && (t.getMessage().startsWith("Failed to load SSL") || t.getMessage().startsWith("Failed to load PEM SSL"));
  }

  /** Kafka's wording when not one bootstrap server's host name resolves. */
  private static boolean noResolvableServer(Throwable t) {
    return t instanceof ConfigException && t.getMessage() != null && t.getMessage().startsWith("No resolvable bootstrap urls");
  }

  private static final List<Row> ROWS = List.of(
      new Row(BootstrapProbe.Unreachable.class, 502, "Connection refused", (s, d, t) ->
          d + ", so no broker of " + s + " can be reached. Check the bootstrap servers, and that the brokers are"
              + " running."),
      new Row(KafkaErrors::storeNotLoaded, 502, "Invalid settings", (s, d, t) ->
          "A key or trust store of " + s + " could not be opened (" + d + "). Check the file and its password."),
      new Row(TimeoutException.class, 504, "Timed out", KafkaErrors::noAnswer),
      new Row(java.util.concurrent.TimeoutException.class, 504, "Timed out", KafkaErrors::noAnswer),
      new Row(SslAuthenticationException.class, 502, "TLS handshake failed", (s, d, t) ->
          "The TLS connection to " + s + " failed: " + d + ". Check the trust store and, if the cluster asks for a client certificate, the key store."),
      new Row(SaslAuthenticationException.class, 502, "Authentication failed", (s, d, t) ->
          capital(s) + " rejected the login: " + d + ". Check the user name and password."),
      new Row(AuthenticationException.class, 502, "Authentication failed", (s, d, t) ->
          "Could not authenticate with " + s + ": " + d + ". Check the security protocol, the mechanism and the credentials."),
      new Row(AuthorizationException.class, 403, "Not authorized", (s, d, t) ->
          "The user is not allowed to do this on " + s + ": " + d + ". Ask the cluster's administrators for the permission."),
      new Row(UnsupportedVersionException.class, 502, "Not supported", (s, d, t) ->
          capital(s) + " does not support this request: " + d + "."),
      new Row(LoginException.class, 502, "Login failed", (s, d, t) ->
          "Could not get a login token for " + s + ": " + d + ". Check the token endpoint, client ID and secret."),
      new Row(KafkaErrors::noResolvableServer, 502, "Unknown host", (s, d, t) ->
          "None of the bootstrap servers of " + s + " could be found: their host names do not resolve. Check the host"
              + " names, and the network or VPN connection."),
      new Row(ConfigException.class, 502, "Invalid settings", (s, d, t) ->
          "The connection settings of " + s + " are not usable: " + d + ". Edit the connection to correct them."));

  /** An exception's class name, qualified or not, with the colon that follows it. */
  private static final Pattern CLASS_NAME =
      Pattern.compile("(?:[a-zA-Z_$][\\w$]*\\.)*[A-Z][\\w$]*(?:Exception|Error)\\b:?");
  private static final String NO_REASON = "no reason given";

  private KafkaErrors() {}

  /** The problem for a failure of a Kafka call, or null when the failure is not Kafka's (a bug of ours). */
  public static Problem classify(Throwable failure, String subject, Duration timeout) {
    Throwable top = unwrap(failure);
    List<Throwable> chain = chain(failure);
    for (Row row : ROWS) {
      for (Throwable t : chain) {
        if (row.matches.test(t)) {
          String detail = detail(t);
          if (storeNotLoaded(t) && t.getCause() != null && !detail(t.getCause()).equals(NO_REASON)) {
            detail = detail + ": " + detail(t.getCause());
          }
          return new Problem(row.status, row.sentence.of(subject, detail, timeout), row.reason, top);
        }
      }
    }
    for (Throwable t : chain) {
      if (t instanceof KafkaException) {
        return new Problem(502, "Kafka reported an error for " + subject + ": " + detail(deepest(t)) + ".", "Kafka error",
            top);
      }
    }
    return null;
  }

  /**
   * The failure of a Kafka call as it should travel on: a Kafka failure becomes a {@link Problem} with
   * its sentence and the failure as its cause; anything else (an answer a feature chose itself, a bug of ours) is passed on unchanged.
   */
  public static RuntimeException failure(Throwable failure, String subject, Duration timeout) {
    Throwable top = unwrap(failure);
    if (top instanceof RuntimeException runtime && !isKafkas(top)) {
      return runtime;
    }
    Problem problem = classify(top, subject, timeout);
    if (problem != null) {
      return problem;
    }
    return top instanceof RuntimeException runtime ? runtime : new IllegalStateException(top);
  }

  /** Failures that come from talking to a cluster, as opposed to an answer already decided on above it. */
  private static boolean isKafkas(Throwable t) {
    return t instanceof KafkaException || t instanceof java.util.concurrent.TimeoutException
        || t instanceof LoginException;
  }

  /** Failures after which a cached client is better thrown away than reused. */
  public static boolean spoilsClient(Throwable failure) {
    return chain(failure).stream().anyMatch(t -> t instanceof TimeoutException
        || t instanceof java.util.concurrent.TimeoutException || t instanceof AuthenticationException
        || t instanceof LoginException);
  }

  /** The failure and its causes, outermost first, without the executor's wrappers; safe against cause cycles. */
  private static List<Throwable> chain(Throwable failure) {
    List<Throwable> chain = new ArrayList<>();
    Set<Throwable> seen = Collections.newSetFromMap(new IdentityHashMap<>());
    for (Throwable t = unwrap(failure); t != null && seen.add(t); t = t.getCause()) {
      chain.add(t);
    }
    return chain;
  }

  private static String noAnswer(String subject, String detail, Duration timeout) {
    long seconds = Math.max(1, timeout.toSeconds());
    return capital(subject) + " did not answer within " + seconds + (seconds == 1 ? " second" : " seconds")
        + ". Check the bootstrap servers and the security protocol, and that the brokers are running.";
  }

  /** The failure unwrapped from the future or executor that carried it. */
  public static Throwable unwrap(Throwable failure) {
    Throwable t = failure;
    while ((t instanceof ExecutionException || t instanceof CompletionException) && t.getCause() != null) {
      t = t.getCause();
    }
    return t;
  }

  /** The innermost cause reached through causes that all have a message. */
  private static Throwable deepest(Throwable t) {
    List<Throwable> chain = chain(t);
    Throwable deepest = t;
    for (Throwable cause : chain.subList(1, chain.size())) {
      if (cause.getMessage() == null) {
        break;
      }
      deepest = cause;
    }
    return deepest;
  }

  /** The client's own words for a failure: one line, no class names, no secret, or a plain stand-in. */
  private static String detail(Throwable t) {
    String message = t.getMessage();
    if (message == null || message.isBlank()) {
      return NO_REASON;
    }
    // Some of Kafka's messages carry a whole stack trace, or the names of the exceptions they wrap.
    message = message.strip().lines().findFirst().orElse("").strip();
    message = CLASS_NAME.matcher(message).replaceAll("").strip();
    message = Secrets.scrub(message);
    while (message.endsWith(".") || message.endsWith(":")) {
      message = message.substring(0, message.length() - 1).strip();
    }
    if (message.isEmpty()) {
      return NO_REASON;
    }
    return message.length() > 400 ? message.substring(0, 400) + "…" : message;
  }

  private static String capital(String subject) {
    return subject.isEmpty() ? subject : Character.toUpperCase(subject.charAt(0)) + subject.substring(1);
  }
}
