package io.nerio.agent.http;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.core.PageRequest;
import io.nerio.agent.core.Problem;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.StandardSocketOptions;
import java.net.URLDecoder;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.Locale;
import java.util.Map;
import org.eclipse.jetty.http.HttpFields;
import org.eclipse.jetty.http.HttpHeader;
import org.eclipse.jetty.io.EndPoint;
import org.eclipse.jetty.io.SocketChannelEndPoint;
import org.eclipse.jetty.server.Request;
import org.eclipse.jetty.server.Response;
import org.eclipse.jetty.util.Callback;

/** One request and its answer, as the handlers see it. */
public final class Exchange {
  private static final byte[] NO_BODY = new byte[0];

  private final Request request;
  private final Response response;
  private final Callback done;
  private final ObjectMapper json;
  private Map<String, String> params = Map.of();
  private Map<String, String> query;
  private byte[] body = NO_BODY;
  private BodyStream bodyStream;
  private volatile boolean answered;
  private volatile int status;

  Exchange(Request request, Response response, Callback done, ObjectMapper json) {
    this.request = request;
    this.response = response;
    this.done = done;
    this.json = json;
  }

  public String method() {
    return request.getMethod().toUpperCase(Locale.ROOT);
  }

  public String header(String name) {
    return request.getHeaders().get(name);
  }

  HttpFields.Mutable responseHeaders() {
    return response.getHeaders();
  }

  Request request() {
    return request;
  }

  Response response() {
    return response;
  }

  /** The path as sent, still percent-encoded. */
  String rawPath() {
    String path = request.getHttpURI().getPath();
    return path == null ? "/" : path;
  }

  void params(Map<String, String> params) {
    this.params = params;
  }

  /** The whole body, read before the handler runs. */
  void body(byte[] bytes) {
    this.body = bytes;
  }

  /** For a route whose body is streamed: the body as it arrives, read by the handler. */
  void bodyStream(InputStream in) {
    this.bodyStream = new BodyStream(in);
  }

  /**
   * The body of a streamed route ({@link Router#postStream}), read as it arrives: a read blocks until more comes
   * and fails with an IOException when the client stops sending before the end.
   */
  public InputStream bodyStream() {
    if (bodyStream == null) {
      throw new IllegalStateException("the route of " + rawPath() + " does not stream its body");
    }
    return bodyStream;
  }

  /** A path parameter, percent-decoded. */
  public String path(String name) {
    return params.get(name);
  }

  public String query(String name) {
    if (query == null) {
      query = parseQuery(request.getHttpURI().getQuery());
    }
    return query.get(name);
  }

  /** The {@code page}, {@code size} and {@code search} keys of a list request. */
  public PageRequest pageRequest() {
    return PageRequest.of(queryInt("page", 0), queryInt("size", PageRequest.DEFAULT_SIZE), query("search"));
  }

  public int queryInt(String name, int fallback) {
    String raw = query(name);
    if (raw == null || raw.isBlank()) {
      return fallback;
    }
    try {
      return Integer.parseInt(raw.trim());
    } catch (NumberFormatException e) {
      throw Problem.badRequest("The query parameter “" + name + "” must be a whole number.");
    }
  }

  public boolean queryBoolean(String name, boolean fallback) {
    String raw = query(name);
    if (raw == null || raw.isBlank()) {
      return fallback;
    }
    switch (raw.trim().toLowerCase(Locale.ROOT)) {
      case "true":
        return true;
      case "false":
        return false;
      default:
        throw Problem.badRequest("The query parameter “" + name + "” must be true or false.");
    }
  }

  /** The JSON body read into the given type; the error table explains malformed or mistyped input. */
  public <T> T body(Class<T> type) throws IOException {
    byte[] bytes = bodyBytes();
    if (bytes.length == 0) {
      throw Problem.badRequest("The request needs a JSON object as its body.");
    }
    T value = json.readValue(bytes, type);
    if (value == null) {
      throw Problem.badRequest("The request body must be a JSON object, not null.");
    }
    return value;
  }

  /** The JSON body, or null when the request has none. */
  public <T> T optionalBody(Class<T> type) throws IOException {
    byte[] bytes = bodyBytes();
    return bytes.length == 0 ? null : json.readValue(bytes, type);
  }

  /** The raw body, at most the size limit; the content type was checked before the handler ran. */
  public byte[] bodyBytes() {
    return body;
  }

  public void json(int status, Object body) throws IOException {
    byte[] bytes = json.writeValueAsBytes(body);
    response.getHeaders().put(HttpHeader.CONTENT_TYPE, "application/json; charset=utf-8");
    send(status, bytes);
  }

  public void ok(Object body) throws IOException {
    json(200, body);
  }

  public void noContent() {
    send(204, null);
  }

  /** The answer, written as the exchange's last write; the exchange is complete once it has gone out. */
  void send(int status, byte[] bytes) {
    if (answered) {
      throw new IllegalStateException("the request was already answered");
    }
    answered = true;
    this.status = status;
    response.setStatus(status);
    if (bodyStream != null && !bodyStream.ended) {
      // The rest of the body is never read, so the connection cannot carry another request.
      response.getHeaders().put(HttpHeader.CONNECTION, "close");
    }
    // A HEAD answer never has a body.
    boolean empty = bytes == null || bytes.length == 0 || method().equals("HEAD");
    response.write(true, empty ? null : ByteBuffer.wrap(bytes), done);
  }

  /** Ends an event stream's answer (200, whatever was written so far) and so the exchange. */
  void endStream() {
    answered = true;
    status = 200;
    response.setStatus(200);
    response.write(true, null, done);
  }

  /**
   * Cuts a started answer off with a reset, so the client sees it failed: a connection closed in good order before
   * the last chunk reads to some clients (WebKit's downloads) as a complete but short file.
   */
  void abort(Throwable failure) {
    answered = true;
    status = 500;
    EndPoint endPoint = request.getConnectionMetaData().getConnection().getEndPoint();
    if (endPoint instanceof SocketChannelEndPoint socket) {
      try {
        socket.getChannel().setOption(StandardSocketOptions.SO_LINGER, 0);
      } catch (IOException | UnsupportedOperationException e) {
        // Closed already: the client has its failure.
      }
    }
    done.failed(failure);
  }

  boolean answered() {
    return answered;
  }

  int status() {
    return status;
  }

  /** Notes when the body has been read to its end. */
  private static final class BodyStream extends FilterInputStream {
    volatile boolean ended;

    BodyStream(InputStream in) {
      super(in);
    }

    @Override
    public int read() throws IOException {
      int b = super.read();
      ended |= b < 0;
      return b;
    }

    @Override
    public int read(byte[] buffer, int offset, int length) throws IOException {
      int n = super.read(buffer, offset, length);
      ended |= n < 0;
      return n;
    }
  }

  private static Map<String, String> parseQuery(String raw) {
    if (raw == null || raw.isEmpty()) {
      return Collections.emptyMap();
    }
    Map<String, String> values = new LinkedHashMap<>();
    for (String pair : raw.split("&")) {
      if (pair.isEmpty()) {
        continue;
      }
      int eq = pair.indexOf('=');
      String key = eq < 0 ? pair : pair.substring(0, eq);
      String value = eq < 0 ? "" : pair.substring(eq + 1);
      try {
        values.putIfAbsent(URLDecoder.decode(key, StandardCharsets.UTF_8), URLDecoder.decode(value, StandardCharsets.UTF_8));
      } catch (IllegalArgumentException e) {
        throw Problem.badRequest("The query string is not correctly percent-encoded.");
      }
    }
    return values;
  }
}
