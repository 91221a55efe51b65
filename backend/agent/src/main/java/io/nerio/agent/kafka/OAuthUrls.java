package io.nerio.agent.kafka;

import java.util.HashMap;
import java.util.Map;
import java.util.TreeSet;

/**
 * The Kafka client refuses to call any OAuth token endpoint not listed in a JVM-wide system property. The
 * agent lists exactly the endpoints of the clients it has open, and takes each one off when its last client
 * is closed.
 */
public final class OAuthUrls {
  static final String PROPERTY = "org.apache.kafka.sasl.oauthbearer.allowed.urls";

  private final Map<String, Integer> inUse = new HashMap<>();

  public synchronized void acquire(String url) {
    inUse.merge(url, 1, Integer::sum);
    publish();
  }

  public synchronized void release(String url) {
    inUse.computeIfPresent(url, (key, count) -> count > 1 ? count - 1 : null);
    publish();
  }

  private void publish() {
    if (inUse.isEmpty()) {
      System.clearProperty(PROPERTY);
    } else {
      System.setProperty(PROPERTY, String.join(",", new TreeSet<>(inUse.keySet())));
    }
  }
}
