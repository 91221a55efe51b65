package io.nerio.agent;

import io.nerio.agent.core.DaemonThreads;
import io.nerio.agent.http.OriginPolicy;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.util.List;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The first request a JVM serves runs cold: the HTTP parser, the router, the JSON writer and the request log
 * line are loaded and interpreted for the first time, which takes most of a second on a busy machine. The agent
 * serves the console's first reads to itself as soon as its port is open, while the window is still loading,
 * so that the console's own first requests find that path warm.
 */
final class WarmUp {
  private static final Logger log = LoggerFactory.getLogger(WarmUp.class);
  /**
   * What the console asks first, as it asks it: whether the agent is up, the saved connections (its list's first
   * page) and the agent's notices. All only read.
   */
  static final List<String> PATHS = List.of("/actuator/health", "/api/v1/clusters?page=0&size=100",
      "/api/v1/agent/info");
  private static final int READ_TIMEOUT_MS = 10_000;

  private WarmUp() {}

  /** Starts the requests on a daemon thread and returns at once. */
  static void start(int port) {
    new DaemonThreads("warm-up-").newThread(() -> {
      for (String path : PATHS) {
        try {
          request(port, path);
        } catch (IOException e) {
          log.debug("warm-up request {} failed: {}", path, e.getMessage());
          return;
        }
      }
    }).start();
  }

  private static void request(int port, String path) throws IOException {
    try (Socket socket = new Socket(InetAddress.getLoopbackAddress(), port)) {
      socket.setSoTimeout(READ_TIMEOUT_MS);
      // From the embedded console's origin, so the answer takes the same way through the origin check and CORS.
      String request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: "
          + OriginPolicy.BUILT_IN.get(0) + "\r\nConnection: close\r\n\r\n";
      socket.getOutputStream().write(request.getBytes(StandardCharsets.US_ASCII));
      socket.getInputStream().transferTo(OutputStream.nullOutputStream());
    }
  }
}
