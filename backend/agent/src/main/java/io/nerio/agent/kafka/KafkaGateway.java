package io.nerio.agent.kafka;

import io.nerio.agent.kafka.ConnectionSettings.SaslMechanism;
import java.time.Duration;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import org.apache.kafka.clients.admin.Admin;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The one way to one cluster: owns its Admin client, made on first use and reused, thrown away after a
 * failure that leaves it unusable (time-out, rejected login) and closed when the connection changes or goes.
 */
public final class KafkaGateway implements AutoCloseable {
  private static final Logger log = LoggerFactory.getLogger(KafkaGateway.class);
  private static final Duration CLOSE_WAIT = Duration.ofSeconds(3);

  /** A Kafka call made with the gateway's client. */
  @FunctionalInterface
  public interface AdminCall<T> {
    T apply(Admin admin) throws Exception;
  }

  private final String clientId;
  private final ConnectionSettings settings;
  private final OAuthUrls oauthUrls;
  private final ExecutorService calls;
  private final ExecutorService closer;
  private final Object lock = new Object();
  private volatile boolean closed;
  private Admin admin;

  KafkaGateway(String clientId, ConnectionSettings settings, OAuthUrls oauthUrls, ExecutorService calls,
      ExecutorService closer) {
    this.clientId = clientId;
    this.settings = settings;
    this.oauthUrls = oauthUrls;
    this.calls = calls;
    this.closer = closer;
  }

  public ConnectionSettings settings() {
    return settings;
  }

  /**
   * Runs a call with the client, making the client first if needed, and gives up after {@code limit} whatever
   * the call is waiting for (the client's own time-outs do not cover everything, name resolution for one).
   * Failures reach the caller unchanged; one that spoils the client also discards it, so the next call starts
   * afresh. Giving up raises {@link TimeoutException}.
   */
  public <T> T call(AdminCall<T> call, Duration limit) throws Exception {
    Future<T> future = calls.submit(() -> {
      Admin client = client();
      try {
        return call.apply(client);
      } catch (Exception e) {
        if (KafkaErrors.spoilsClient(e)) {
          discard(client);
        }
        throw e;
      }
    });
    try {
      return future.get(limit.toMillis(), TimeUnit.MILLISECONDS);
    } catch (ExecutionException e) {
      throw e.getCause() instanceof Exception cause ? cause : e;
    } catch (TimeoutException e) {
      future.cancel(true);
      closer.execute(this::discardCurrent);
      throw e;
    }
  }

  private Admin client() {
    synchronized (lock) {
      if (closed) {
        throw new IllegalStateException("the connection to " + settings + " was closed");
      }
      if (admin == null) {
        String problem = ClientConfigs.unreadableStore(settings);
        if (problem != null) {
          throw new org.apache.kafka.common.config.ConfigException(problem);
        }
        String tokenUrl = oauthUrl();
        if (tokenUrl != null) {
          oauthUrls.acquire(tokenUrl);
        }
        try {
          admin = Admin.create(ClientConfigs.admin(settings, clientId));
        } catch (RuntimeException e) {
          if (tokenUrl != null) {
            oauthUrls.release(tokenUrl);
          }
          throw e;
        }
      }
      return admin;
    }
  }

  private void discard(Admin client) {
    synchronized (lock) {
      if (admin == client) {
        admin = null;
        closeLater(client);
      }
    }
  }

  /** Runs on the closer thread, which may wait here for a client still being made; it then closes it itself. */
  private void discardCurrent() {
    Admin current;
    synchronized (lock) {
      current = admin;
      admin = null;
    }
    if (current != null) {
      closeNow(current);
    }
  }

  /** Never waits: a client still being made is closed once it is there. */
  @Override
  public void close() {
    closed = true;
    closer.execute(this::discardCurrent);
  }

  /** Closing waits for in-flight requests; that wait belongs on a background thread, not in a request. */
  private void closeLater(Admin client) {
    closer.execute(() -> closeNow(client));
  }

  private void closeNow(Admin client) {
    try {
      client.close(CLOSE_WAIT);
    } catch (RuntimeException e) {
      log.debug("closing the admin client {} failed: {}", clientId, e.getMessage());
    } finally {
      String tokenUrl = oauthUrl();
      if (tokenUrl != null) {
        oauthUrls.release(tokenUrl);
      }
    }
  }

  private String oauthUrl() {
    return settings.securityProtocol().usesSasl() && settings.saslMechanism() == SaslMechanism.OAUTHBEARER
        ? settings.oauthTokenEndpoint()
        : null;
  }
}
