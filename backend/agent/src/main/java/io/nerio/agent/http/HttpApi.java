package io.nerio.agent.http;

import com.fasterxml.jackson.databind.ObjectMapper;
import com.sun.net.httpserver.Headers;
import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The agent's HTTP front: the JDK's own server on 127.0.0.1, the Host/Origin guard, CORS for the console,
 * the body rules (JSON only, bounded size), routing, and the error table for every failure.
 */
public final class HttpApi {
  private static final Logger log = LoggerFactory.getLogger(HttpApi.class);

  public static final int MAX_BODY_BYTES = 1024 * 1024;
  /** Read and dropped before a 413, so that the client gets the answer instead of a reset connection. */
  private static final long MAX_DRAIN_BYTES = 32L * 1024 * 1024;
  private static final int WORKER_THREADS = 64;
  private static final String ALLOWED_METHODS = "GET, POST, PUT, DELETE, OPTIONS";
  private static final String ALLOWED_HEADERS = "Content-Type, Accept, Cache-Control, Pragma, Last-Event-ID";

  private final HttpServer server;
  private final int port;

  private HttpApi(HttpServer server) {
    this.server = server;
    this.port = server.getAddress().getPort();
  }

  /** Binds 127.0.0.1:port; an IOException here means the port cannot be had. */
  public static HttpApi bind(int port, Router router, ObjectMapper json, OriginPolicy policy, ErrorMapper errors)
      throws IOException {
    HttpServer server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), port), 128);
    ThreadPoolExecutor workers = new ThreadPoolExecutor(WORKER_THREADS, WORKER_THREADS, 30, TimeUnit.SECONDS,
        new LinkedBlockingQueue<>(), new DaemonThreads("http-"));
    workers.allowCoreThreadTimeOut(true);
    server.setExecutor(workers);
    HttpApi api = new HttpApi(server);
    Dispatcher dispatcher = new Dispatcher(router, json, policy, errors, api.port);
    server.createContext("/", dispatcher::handle);
    return api;
  }

  public void start() {
    server.start();
  }

  public int port() {
    return port;
  }

  static ApiException tooLarge(int limit) {
    return new ApiException(413, "The request body is larger than the limit of " + (limit / 1024) + " KiB.",
        "Payload too large");
  }

  private static final class Dispatcher {
    private final Router router;
    private final ObjectMapper json;
    private final OriginPolicy policy;
    private final ErrorMapper errors;
    private final int port;

    Dispatcher(Router router, ObjectMapper json, OriginPolicy policy, ErrorMapper errors, int port) {
      this.router = router;
      this.json = json;
      this.policy = policy;
      this.errors = errors;
      this.port = port;
    }

    void handle(HttpExchange http) {
      long started = System.nanoTime();
      Exchange exchange = new Exchange(http, json, MAX_BODY_BYTES);
      String rawPath = http.getRequestURI().getRawPath();
      try {
        Headers out = exchange.responseHeaders();
        out.set("Cache-Control", "no-store");
        out.set("X-Content-Type-Options", "nosniff");
        guard(exchange);
        if (exchange.method().equals("OPTIONS")) {
          preflight(exchange);
          return;
        }
        Router.Match match = router.match(exchange.method(), segments(rawPath));
        checkBody(exchange);
        exchange.params(match.params());
        match.handler().handle(exchange);
        if (!exchange.answered()) {
          throw new IllegalStateException("handler for " + rawPath + " gave no answer");
        }
      } catch (Throwable failure) {
        answerFailure(exchange, failure);
      } finally {
        http.close();
        long ms = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
        if (rawPath.equals("/actuator/health")) {
          log.debug("{} {} {} {}ms", exchange.method(), rawPath, exchange.status(), ms);
        } else {
          log.info("{} {} {} {}ms", exchange.method(), rawPath, exchange.status(), ms);
        }
      }
    }

    /** Refuses requests not addressed to this agent, or sent by a page other than the console's. */
    private void guard(Exchange exchange) {
      if (!policy.hostAllowed(exchange.header("Host"), port)) {
        throw new ApiException(403, "Requests must be addressed to 127.0.0.1:" + port + ".", "Forbidden host");
      }
      String origin = exchange.header("Origin");
      if (origin != null) {
        if (!policy.originAllowed(origin)) {
          throw new ApiException(403, "Requests from the origin " + origin + " are not accepted.", "Forbidden origin");
        }
        Headers out = exchange.responseHeaders();
        out.set("Access-Control-Allow-Origin", origin.trim());
        out.add("Vary", "Origin");
      }
    }

    private void preflight(Exchange exchange) throws IOException {
      Headers out = exchange.responseHeaders();
      out.set("Allow", ALLOWED_METHODS);
      if (exchange.header("Origin") != null) {
        out.set("Access-Control-Allow-Methods", ALLOWED_METHODS);
        out.set("Access-Control-Allow-Headers", ALLOWED_HEADERS);
        out.set("Access-Control-Max-Age", "600");
        if ("true".equalsIgnoreCase(exchange.header("Access-Control-Request-Private-Network"))) {
          out.set("Access-Control-Allow-Private-Network", "true");
        }
      }
      exchange.send(204, null);
    }

    /** Bodies must be JSON (so that browsers preflight them) and within the size limit. */
    private void checkBody(Exchange exchange) {
      String length = exchange.header("Content-Length");
      boolean chunked = exchange.header("Transfer-Encoding") != null;
      long declared = 0;
      if (length != null) {
        try {
          declared = Long.parseLong(length.trim());
        } catch (NumberFormatException e) {
          throw ApiException.badRequest("The Content-Length header is not a number.");
        }
      }
      if (declared > MAX_BODY_BYTES) {
        throw tooLarge(MAX_BODY_BYTES);
      }
      if (declared == 0 && !chunked) {
        return;
      }
      String type = exchange.header("Content-Type");
      String mediaType = type == null ? "" : type.split(";", 2)[0].trim().toLowerCase(Locale.ROOT);
      if (!mediaType.equals("application/json")) {
        throw new ApiException(415, "Send the request body as JSON, with the content type application/json.",
            "Unsupported media type");
      }
    }

    private void answerFailure(Exchange exchange, Throwable failure) {
      ApiException answer = errors.map(failure);
      if (exchange.answered()) {
        log.warn("failure after the answer was sent: {}", answer.getMessage());
        return;
      }
      try {
        if (answer.status() == 413) {
          exchange.drainBody(MAX_DRAIN_BYTES);
        }
        if (answer instanceof Router.MethodNotAllowed notAllowed) {
          exchange.responseHeaders().set("Allow", notAllowed.allow());
        }
        exchange.json(answer.status(), new ErrorBody(answer.getMessage(), answer.error()));
      } catch (IOException e) {
        log.debug("could not send the error answer: {}", e.getMessage());
      }
    }

    private static List<String> segments(String rawPath) {
      List<String> segments = new ArrayList<>();
      for (String raw : rawPath.split("/")) {
        if (raw.isEmpty()) {
          continue;
        }
        try {
          // Path segments are percent-encoded; a '+' is a plus sign here, not a space.
          segments.add(URLDecoder.decode(raw.replace("+", "%2B"), StandardCharsets.UTF_8));
        } catch (IllegalArgumentException e) {
          throw ApiException.badRequest("The request path is not correctly percent-encoded.");
        }
      }
      return segments;
    }
  }

  private static final class DaemonThreads implements java.util.concurrent.ThreadFactory {
    private final String prefix;
    private final AtomicInteger count = new AtomicInteger();

    DaemonThreads(String prefix) {
      this.prefix = prefix;
    }

    @Override
    public Thread newThread(Runnable task) {
      Thread thread = new Thread(task, prefix + count.incrementAndGet());
      thread.setDaemon(true);
      return thread;
    }
  }
}
