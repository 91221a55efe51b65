package io.nerio.agent.http;

import io.nerio.agent.core.DaemonThreads;
import io.nerio.agent.core.Problem;

import com.fasterxml.jackson.databind.ObjectMapper;
import java.io.IOException;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CompletionException;
import java.util.concurrent.RejectedExecutionException;
import java.util.concurrent.SynchronousQueue;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import org.eclipse.jetty.http.HttpCompliance;
import org.eclipse.jetty.http.HttpException;
import org.eclipse.jetty.http.HttpFields;
import org.eclipse.jetty.http.UriCompliance;
import org.eclipse.jetty.io.Content;
import org.eclipse.jetty.io.EofException;
import org.eclipse.jetty.server.HttpConfiguration;
import org.eclipse.jetty.server.HttpConnectionFactory;
import org.eclipse.jetty.server.Request;
import org.eclipse.jetty.server.Response;
import org.eclipse.jetty.server.Server;
import org.eclipse.jetty.server.ServerConnector;
import org.eclipse.jetty.util.Callback;
import org.eclipse.jetty.util.thread.QueuedThreadPool;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The agent's HTTP front: Jetty on 127.0.0.1 does the protocol; on top of it the Host/Origin guard, CORS for the
 * console, the body rules (JSON only, bounded size), routing, event streams, and the error table for every
 * failure. Bodies are read without holding a thread, so clients that stall cost a socket, never a worker. The one
 * exception is a streamed upload ({@link Router#postStream}): its handler reads the body while it arrives, on a
 * thread of a small pool of its own, and no limit holds for the whole body.
 */
public final class HttpApi {
  private static final Logger log = LoggerFactory.getLogger(HttpApi.class);

  public static final int MAX_BODY_BYTES = 1024 * 1024;
  static final int MAX_HEADER_BYTES = 16 * 1024;
  private static final int WORKER_THREADS = 64;
  /** A connection with no traffic for this long is closed: a kept-alive one, or one that stalled mid-request. */
  private static final long IDLE_TIMEOUT_MS = 30_000;
  /** A request body trickling in slower than this is cut off. */
  private static final long MIN_BODY_BYTES_PER_SECOND = 1024;
  private static final int MAX_STREAMS = 32;
  /** Streams write a comment at least this often, so they may stay quiet longer than other connections. */
  private static final long STREAM_IDLE_TIMEOUT_MS = 120_000;
  private static final int MAX_UPLOADS = 4;
  /** An upload waits for its last acknowledgements with nothing sent either way: as long as a stream may be quiet. */
  private static final long UPLOAD_IDLE_TIMEOUT_MS = STREAM_IDLE_TIMEOUT_MS;
  private static final String ALLOWED_METHODS = "GET, POST, PUT, DELETE, OPTIONS";
  private static final String ALLOWED_HEADERS = "Content-Type, Accept, Cache-Control, Pragma, Last-Event-ID";

  private final CompletableFuture<Server> started;
  /** Holds the routes once they are known; the server is started before that. */
  private final org.eclipse.jetty.server.Handler.Wrapper routes = new org.eclipse.jetty.server.Handler.Wrapper(true);
  private final Refusals refusals = new Refusals();
  private volatile ServerConnector connector;

  private HttpApi(CompletableFuture<Server> started) {
    this.started = started;
  }

  /**
   * Starts the server without a port, on a thread of its own, so that its start overlaps with the rest of the
   * agent's; {@link #listen} then adds the handler and opens the port.
   */
  public static HttpApi prepare() {
    // Told here, Jetty does not start the JVM's whole management (JMX) server at start-up to ask whether object
    // references are compressed (they are, below a 32 GiB heap): that alone cost a tenth of a second.
    System.setProperty("org.eclipse.jetty.util.referencesPerCacheLine", "16");
    CompletableFuture<Server> started = new CompletableFuture<>();
    HttpApi api = new HttpApi(started);
    Thread thread = new Thread(() -> {
      try {
        QueuedThreadPool workers = new QueuedThreadPool(WORKER_THREADS, 2, 30_000);
        workers.setName("http");
        // Its threads keep the process alive; the agent ends by System.exit (stdin closed, parent gone, a signal).
        workers.setDaemon(false);
        workers.setReservedThreads(0);
        Server server = new Server(workers);
        server.setErrorHandler(api.refusals);
        server.setHandler(api.routes);
        server.start();
        started.complete(server);
      } catch (Throwable e) {
        started.completeExceptionally(e);
      }
    }, "http-start");
    thread.setDaemon(true);
    thread.start();
    return api;
  }

  /** Serves the router on 127.0.0.1:port; an IOException here means the port cannot be had. */
  public static HttpApi bind(int port, Router router, ObjectMapper json, OriginPolicy policy, ErrorMapper errors)
      throws IOException {
    HttpApi api = prepare();
    api.listen(port, router, json, policy, errors);
    return api;
  }

  /** Adds the routes and opens the port, last, once everything behind it is ready. */
  public void listen(int port, Router router, ObjectMapper json, OriginPolicy policy, ErrorMapper errors)
      throws IOException {
    Server server = server();
    refusals.use(json);
    HttpConfiguration config = new HttpConfiguration();
    config.setSendServerVersion(false);
    config.setSendXPoweredBy(false);
    config.setRequestHeaderSize(MAX_HEADER_BYTES);
    config.setMinRequestDataRate(MIN_BODY_BYTES_PER_SECOND);
    config.setHttpCompliance(HttpCompliance.RFC9110);
    // Paths are split and decoded segment by segment here; ids may hold encoded slashes, dots or percent signs.
    config.setUriCompliance(UriCompliance.UNSAFE);
    ServerConnector connector = new ServerConnector(server, 1, 1, new HttpConnectionFactory(config));
    connector.setHost("127.0.0.1");
    connector.setPort(port);
    connector.setIdleTimeout(IDLE_TIMEOUT_MS);
    connector.setAcceptQueueSize(128);
    connector.setAcceptedTcpNoDelay(true);
    connector.open();

    ThreadPoolExecutor streams = new ThreadPoolExecutor(0, MAX_STREAMS, 30, TimeUnit.SECONDS, new SynchronousQueue<>(),
        new DaemonThreads("event-stream-"));
    ThreadPoolExecutor uploads = new ThreadPoolExecutor(0, MAX_UPLOADS, 30, TimeUnit.SECONDS, new SynchronousQueue<>(),
        new DaemonThreads("upload-"));
    routes.setHandler(new Dispatcher(router, json, policy, errors, connector.getLocalPort(),
        (QueuedThreadPool) server.getThreadPool(), streams, uploads));
    server.addConnector(connector);
    try {
      connector.start();
    } catch (IOException e) {
      throw e;
    } catch (Exception e) {
      throw new IOException(e.getMessage(), e);
    }
    this.connector = connector;
  }

  public int port() {
    return connector.getLocalPort();
  }

  public void stop() throws Exception {
    server().stop();
  }

  private Server server() {
    try {
      return started.join();
    } catch (CompletionException e) {
      throw new IllegalStateException("the HTTP server could not start: " + e.getCause().getMessage(), e.getCause());
    }
  }

  static Problem tooLarge(int limit) {
    return new Problem(413, "The request body is larger than the limit of " + (limit / 1024) + " KiB.",
        "Payload too large");
  }

  private static final class Dispatcher extends org.eclipse.jetty.server.Handler.Abstract {
    private final Router router;
    private final ObjectMapper json;
    private final OriginPolicy policy;
    private final ErrorMapper errors;
    private final int port;
    private final QueuedThreadPool workers;
    private final ThreadPoolExecutor streams;
    private final ThreadPoolExecutor uploads;

    Dispatcher(Router router, ObjectMapper json, OriginPolicy policy, ErrorMapper errors, int port,
        QueuedThreadPool workers, ThreadPoolExecutor streams, ThreadPoolExecutor uploads) {
      this.router = router;
      this.json = json;
      this.policy = policy;
      this.errors = errors;
      this.port = port;
      this.workers = workers;
      this.streams = streams;
      this.uploads = uploads;
    }

    @Override
    public boolean handle(Request request, Response response, Callback callback) {
      long started = System.nanoTime();
      Exchange exchange = new Exchange(request, response, callback, json);
      try {
        HttpFields.Mutable out = exchange.responseHeaders();
        out.put("Cache-Control", "no-store");
        out.put("X-Content-Type-Options", "nosniff");
        guard(exchange);
        if (exchange.method().equals("OPTIONS")) {
          preflight(exchange);
          finish(exchange, started);
          return true;
        }
        Router.Match match = router.match(exchange.method(), segments(exchange.rawPath()));
        exchange.params(match.params());
        if (match.streamedBody() != null) {
          upload(exchange, match.streamedBody(), match.handler(), started);
          return true;
        }
        boolean hasBody = checkBody(exchange);
        if (match.stream() != null) {
          openStream(exchange, match.stream(), started);
        } else if (hasBody) {
          // Read without a thread: the handler runs once the whole body is here.
          Content.Source.asByteArrayAsync(request, MAX_BODY_BYTES).whenComplete((bytes, failure) ->
              workers.execute(() -> {
                if (failure != null) {
                  answerFailure(exchange, bodyFailure(failure));
                  finish(exchange, started);
                } else {
                  exchange.body(bytes);
                  run(exchange, match.handler(), started);
                }
              }));
        } else {
          run(exchange, match.handler(), started);
        }
      } catch (Throwable failure) {
        // Refused before its body was read: the body is left unread, so the connection must not carry another request.
        if (declaresBody(exchange)) {
          exchange.responseHeaders().put("Connection", "close");
        }
        answerFailure(exchange, failure);
        finish(exchange, started);
      }
      return true;
    }

    private static boolean declaresBody(Exchange exchange) {
      String length = exchange.header("Content-Length");
      return exchange.header("Transfer-Encoding") != null || (length != null && !length.trim().equals("0"));
    }

    private void run(Exchange exchange, Handler handler, long started) {
      try {
        handler.handle(exchange);
        if (!exchange.answered()) {
          throw new IllegalStateException("handler for " + exchange.rawPath() + " gave no answer");
        }
      } catch (Throwable failure) {
        answerFailure(exchange, failure);
      } finally {
        finish(exchange, started);
      }
    }

    /** Runs the handler of a streamed body on the upload pool; it reads the body itself, however long it is. */
    private void upload(Exchange exchange, String mediaType, Handler handler, long started) {
      if (framing(exchange) != 0) {
        requireType(exchange, mediaType, "Send the request body with the content type " + mediaType + ".");
      }
      exchange.bodyStream(Content.Source.asInputStream(exchange.request()));
      try {
        uploads.execute(() -> {
          exchange.request().getConnectionMetaData().getConnection().getEndPoint().setIdleTimeout(UPLOAD_IDLE_TIMEOUT_MS);
          run(exchange, handler, started);
        });
      } catch (RejectedExecutionException full) {
        throw new Problem(503, "The agent is receiving " + MAX_UPLOADS + " other uploads already. Send this one again"
            + " once one of them has ended.", "Too many uploads");
      }
    }

    private void openStream(Exchange exchange, StreamHandler handler, long started) {
      EventStream stream = new EventStream(exchange.request(), exchange.response(), json);
      exchange.request().getConnectionMetaData().getConnection().getEndPoint().setIdleTimeout(STREAM_IDLE_TIMEOUT_MS);
      try {
        streams.execute(() -> {
          try {
            handler.open(exchange, stream);
          } catch (Throwable failure) {
            if (!stream.started()) {
              answerFailure(exchange, failure);
              return;
            }
            if (!(failure instanceof IOException)) {
              log.warn("event stream {} ended by a failure: {}", exchange.rawPath(), errors.map(failure).getMessage());
            }
            if (stream.isAttachment()) {
              exchange.abort(failure);
            }
          } finally {
            if (!exchange.answered()) {
              stream.begin();
              exchange.endStream();
            }
            finish(exchange, started);
          }
        });
      } catch (RejectedExecutionException full) {
        throw new Problem(503, "Too many live streams are open at once (" + MAX_STREAMS + "). Close one and try"
            + " again.", "Too many streams");
      }
    }

    private static void finish(Exchange exchange, long started) {
      long ms = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
      String path = exchange.rawPath();
      if (path.equals("/actuator/health")) {
        log.debug("{} {} {} {}ms", exchange.method(), path, exchange.status(), ms);
      } else {
        log.info("{} {} {} {}ms", exchange.method(), path, exchange.status(), ms);
      }
    }

    /** Refuses requests not addressed to this agent, or sent by a page other than the console's. */
    private void guard(Exchange exchange) {
      if (!policy.hostAllowed(exchange.header("Host"), port)) {
        throw new Problem(403, "Requests must be addressed to 127.0.0.1:" + port + ".", "Forbidden host");
      }
      String origin = exchange.header("Origin");
      if (origin != null) {
        if (!policy.originAllowed(origin)) {
          throw new Problem(403, "Requests from the origin " + origin + " are not accepted.", "Forbidden origin");
        }
        HttpFields.Mutable out = exchange.responseHeaders();
        out.put("Access-Control-Allow-Origin", origin.trim());
        out.add("Vary", "Origin");
      }
    }

    private void preflight(Exchange exchange) {
      HttpFields.Mutable out = exchange.responseHeaders();
      out.put("Allow", ALLOWED_METHODS);
      if (exchange.header("Origin") != null) {
        out.put("Access-Control-Allow-Methods", ALLOWED_METHODS);
        out.put("Access-Control-Allow-Headers", ALLOWED_HEADERS);
        out.put("Access-Control-Max-Age", "600");
        if ("true".equalsIgnoreCase(exchange.header("Access-Control-Request-Private-Network"))) {
          out.put("Access-Control-Allow-Private-Network", "true");
        }
      }
      exchange.send(204, null);
    }

    /**
     * Bodies must be JSON (so that browsers preflight them), sent whole or chunked, and within the size limit,
     * which a declared length is held to before a byte of the body is read. True when there is a body to read.
     */
    private boolean checkBody(Exchange exchange) {
      long declared = framing(exchange);
      if (declared > MAX_BODY_BYTES) {
        throw tooLarge(MAX_BODY_BYTES);
      }
      if (declared == 0) {
        return false;
      }
      requireType(exchange, "application/json", "Send the request body as JSON, with the content type application/json.");
      return true;
    }

    /** The declared length of the body, -1 for a chunked one; a body framed in any other way is refused. */
    private static long framing(Exchange exchange) {
      String length = exchange.header("Content-Length");
      String encoding = exchange.header("Transfer-Encoding");
      if (encoding != null && !encoding.trim().equalsIgnoreCase("chunked")) {
        throw new Problem(501, "The transfer encoding “" + encoding.trim() + "” is not supported; send the body"
            + " with a Content-Length or chunked.", "Not implemented");
      }
      if (encoding != null && length != null) {
        throw Problem.badRequest("The request has both a Content-Length and a chunked body; send one of them.");
      }
      long declared = 0;
      if (length != null) {
        try {
          declared = Long.parseLong(length.trim());
        } catch (NumberFormatException e) {
          throw Problem.badRequest("The Content-Length header is not a number.");
        }
      }
      return encoding != null ? -1 : declared;
    }

    /** A body in another media type than the route takes is a 415. */
    private static void requireType(Exchange exchange, String expected, String sentence) {
      String type = exchange.header("Content-Type");
      String mediaType = type == null ? "" : type.split(";", 2)[0].trim().toLowerCase(Locale.ROOT);
      if (!mediaType.equals(expected)) {
        throw new Problem(415, sentence, "Unsupported media type");
      }
    }

    /** What went wrong while the body came in: too much of it, malformed chunks, or a client that stopped. */
    private static Problem bodyFailure(Throwable failure) {
      Throwable cause = failure instanceof java.util.concurrent.CompletionException && failure.getCause() != null
          ? failure.getCause() : failure;
      if (cause instanceof IllegalStateException || cause instanceof IllegalArgumentException) {
        return tooLarge(MAX_BODY_BYTES);
      }
      HttpException http = HttpException.asHttpException(cause);
      if (http != null && http.getCode() == 413) {
        return tooLarge(MAX_BODY_BYTES);
      }
      if (cause instanceof EofException || cause instanceof java.util.concurrent.TimeoutException) {
        return Problem.badRequest("The request body ended before all of it arrived.");
      }
      return Problem.badRequest("The request body could not be read: it is not correctly framed.");
    }

    private void answerFailure(Exchange exchange, Throwable failure) {
      Problem answer = errors.map(failure);
      if (exchange.answered()) {
        log.warn("failure after the answer was sent: {}", answer.getMessage());
        return;
      }
      try {
        if (answer instanceof Router.MethodNotAllowed notAllowed) {
          exchange.responseHeaders().put("Allow", notAllowed.allow());
        }
        exchange.json(answer.status(), new ErrorBody(answer.getMessage(), answer.reason()));
      } catch (IOException | RuntimeException e) {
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
          throw Problem.badRequest("The request path is not correctly percent-encoded.");
        }
      }
      return segments;
    }
  }
}
