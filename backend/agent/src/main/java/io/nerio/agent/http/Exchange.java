package io.nerio.agent.http;

import com.fasterxml.jackson.databind.ObjectMapper;
import com.sun.net.httpserver.Headers;
import com.sun.net.httpserver.HttpExchange;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.Locale;
import java.util.Map;

/** One request and its answer, as the handlers see it. */
public final class Exchange {
  private final HttpExchange http;
  private final ObjectMapper json;
  private final int maxBodyBytes;
  private Map<String, String> params = Map.of();
  private Map<String, String> query;
  private boolean answered;
  private int status;

  Exchange(HttpExchange http, ObjectMapper json, int maxBodyBytes) {
    this.http = http;
    this.json = json;
    this.maxBodyBytes = maxBodyBytes;
  }

  public String method() {
    return http.getRequestMethod().toUpperCase(Locale.ROOT);
  }

  public String header(String name) {
    return http.getRequestHeaders().getFirst(name);
  }

  Headers responseHeaders() {
    return http.getResponseHeaders();
  }

  void params(Map<String, String> params) {
    this.params = params;
  }

  /** A path parameter, percent-decoded. */
  public String path(String name) {
    return params.get(name);
  }

  public String query(String name) {
    if (query == null) {
      query = parseQuery(http.getRequestURI().getRawQuery());
    }
    return query.get(name);
  }

  public int queryInt(String name, int fallback) {
    String raw = query(name);
    if (raw == null || raw.isBlank()) {
      return fallback;
    }
    try {
      return Integer.parseInt(raw.trim());
    } catch (NumberFormatException e) {
      throw ApiException.badRequest("The query parameter “" + name + "” must be a whole number.");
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
        throw ApiException.badRequest("The query parameter “" + name + "” must be true or false.");
    }
  }

  /** The JSON body read into the given type; the error table explains malformed or mistyped input. */
  public <T> T body(Class<T> type) throws IOException {
    byte[] bytes = bodyBytes();
    if (bytes.length == 0) {
      throw ApiException.badRequest("The request needs a JSON object as its body.");
    }
    T value = json.readValue(bytes, type);
    if (value == null) {
      throw ApiException.badRequest("The request body must be a JSON object, not null.");
    }
    return value;
  }

  /** The JSON body, or null when the request has none. */
  public <T> T optionalBody(Class<T> type) throws IOException {
    byte[] bytes = bodyBytes();
    return bytes.length == 0 ? null : json.readValue(bytes, type);
  }

  /** The raw body, at most the size limit; the content type was checked before the handler ran. */
  public byte[] bodyBytes() throws IOException {
    try (InputStream in = http.getRequestBody()) {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      byte[] buffer = new byte[8192];
      int total = 0;
      int n;
      while ((n = in.read(buffer)) >= 0) {
        total += n;
        if (total > maxBodyBytes) {
          throw HttpApi.tooLarge(maxBodyBytes);
        }
        out.write(buffer, 0, n);
      }
      return out.toByteArray();
    }
  }

  /** Reads and drops what is left of the body, up to a bound. */
  void drainBody(long limit) {
    try (InputStream in = http.getRequestBody()) {
      byte[] buffer = new byte[65536];
      long total = 0;
      int n;
      while (total < limit && (n = in.read(buffer)) >= 0) {
        total += n;
      }
    } catch (IOException ignored) {
      // the client went away; nothing to answer
    }
  }

  public void json(int status, Object body) throws IOException {
    byte[] bytes = json.writeValueAsBytes(body);
    http.getResponseHeaders().set("Content-Type", "application/json; charset=utf-8");
    send(status, bytes);
  }

  public void ok(Object body) throws IOException {
    json(200, body);
  }

  public void noContent() throws IOException {
    send(204, null);
  }

  void send(int status, byte[] bytes) throws IOException {
    answered = true;
    this.status = status;
    // A HEAD answer never has a body; the server warns about one that declares a length.
    boolean empty = bytes == null || bytes.length == 0 || method().equals("HEAD");
    http.sendResponseHeaders(status, empty ? -1 : bytes.length);
    if (!empty) {
      try (OutputStream out = http.getResponseBody()) {
        out.write(bytes);
      }
    }
  }

  boolean answered() {
    return answered;
  }

  int status() {
    return status;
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
        throw ApiException.badRequest("The query string is not correctly percent-encoded.");
      }
    }
    return values;
  }
}
