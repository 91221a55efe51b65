package io.nerio.agent.http;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.core.Json;
import io.nerio.agent.core.Problem;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Event-stream endpoints on the real server: framing, the guard in front, failures, and clients that leave. */
class EventStreamTest {
  private static final HttpClient CLIENT = HttpClient.newHttpClient();
  private static final AtomicReference<String> handlerThread = new AtomicReference<>();
  private static final AtomicInteger opened = new AtomicInteger();
  private static final CountDownLatch leftEnded = new CountDownLatch(1);
  private static HttpApi api;

  @BeforeAll
  static void start() throws Exception {
    Router router = new Router();
    router.stream("/streams/{name}", (request, stream) -> {
      opened.incrementAndGet();
      handlerThread.set(Thread.currentThread().getName());
      stream.comment("hello");
      stream.send("1", "greeting", "line one\nline two");
      stream.send(null, null, request.path("name") + " after " + stream.lastEventId());
    });
    router.stream("/failing", (request, stream) -> {
      throw Problem.notFound("There is no such topic.");
    });
    router.stream("/endless", (request, stream) -> {
      try {
        stream.send("1", "record", "first");
        while (true) {
          Thread.sleep(100);
          stream.comment("keep-alive");
        }
      } finally {
        leftEnded.countDown();
      }
    });
    router.stream("/broken-file", (request, stream) -> {
      java.io.OutputStream file = stream.attachment("application/x-ndjson", "orders.ndjson");
      file.write("{\"offset\":0}\n".getBytes(StandardCharsets.UTF_8));
      file.flush();
      throw new IllegalStateException("the topic was deleted while it was read");
    });
    api = HttpApi.bind(0, router, Json.mapper(), new OriginPolicy(List.of()), new ErrorMapper());

  }

  @AfterAll
  static void stop() throws Exception {
    api.stop();
  }

  private static HttpRequest.Builder request(String path) {
    return HttpRequest.newBuilder(URI.create("http://127.0.0.1:" + api.port() + path)).timeout(Duration.ofSeconds(10));
  }

  @Test
  void eventsAreFramedAndSentFromTheStreamThreads() throws Exception {
    HttpResponse<String> reply = CLIENT.send(request("/streams/orders").header("Last-Event-ID", "7").build(),
        HttpResponse.BodyHandlers.ofString());
    assertEquals(200, reply.statusCode());
    assertTrue(reply.headers().firstValue("Content-Type").orElse("").startsWith("text/event-stream"));
    assertEquals("no-cache", reply.headers().firstValue("Cache-Control").orElse(""));
    assertEquals(": hello\n\nid: 1\nevent: greeting\ndata: line one\ndata: line two\n\ndata: orders after 7\n\n",
        reply.body());
    assertTrue(handlerThread.get().startsWith("event-stream-"), handlerThread.get());
  }

  @Test
  void aFailureBeforeTheFirstEventIsAnErrorAnswer() throws Exception {
    HttpResponse<String> reply = CLIENT.send(request("/failing").build(), HttpResponse.BodyHandlers.ofString());
    assertEquals(404, reply.statusCode());
    assertEquals("{\"message\":\"There is no such topic.\",\"error\":\"Not found\"}", reply.body());
  }

  @Test
  void aFileThatFailsHalfWrittenEndsInAResetNotAShortButCompleteAnswer() throws Exception {
    // A clean close after the last byte written would leave some clients (WebKit's downloads among them) with a
    // short file they take as complete; a reset is a failure to every client.
    try (java.net.Socket socket = new java.net.Socket("127.0.0.1", api.port())) {
      socket.setSoTimeout(10_000);
      socket.getOutputStream().write("GET /broken-file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
          .getBytes(StandardCharsets.US_ASCII));
      java.io.ByteArrayOutputStream received = new java.io.ByteArrayOutputStream();
      java.io.InputStream in = socket.getInputStream();
      byte[] buffer = new byte[4096];
      java.io.IOException reset = null;
      try {
        for (int n; (n = in.read(buffer)) >= 0; ) {
          received.write(buffer, 0, n);
        }
      } catch (java.net.SocketException e) {
        reset = e;
      }
      String text = received.toString(StandardCharsets.UTF_8);
      assertTrue(text.startsWith("HTTP/1.1 200 "), text);
      assertTrue(text.contains("{\"offset\":0}\n"), text);
      assertTrue(!text.endsWith("0\r\n\r\n"), "no last chunk: " + text);
      assertTrue(reset != null, "the connection was reset, not closed in good order: " + text);
    }
  }

  @Test
  void theGuardRunsBeforeTheHandler() throws Exception {
    int before = opened.get();
    HttpResponse<String> reply = CLIENT.send(request("/streams/x").header("Origin", "https://evil.test").build(),
        HttpResponse.BodyHandlers.ofString());
    assertEquals(403, reply.statusCode());
    assertEquals(before, opened.get());
  }

  @Test
  void aStreamTheClientLeavesEndsWithinSeconds() throws Exception {
    HttpResponse<java.io.InputStream> reply = CLIENT.send(request("/endless").build(),
        HttpResponse.BodyHandlers.ofInputStream());
    List<String> lines = new ArrayList<>();
    try (BufferedReader in = new BufferedReader(new InputStreamReader(reply.body(), StandardCharsets.UTF_8))) {
      for (int i = 0; i < 3; i++) {
        lines.add(in.readLine());
      }
    }
    assertEquals(List.of("id: 1", "event: record", "data: first"), lines);
    assertTrue(leftEnded.await(5, TimeUnit.SECONDS), "the handler noticed the client had gone");
  }
}
