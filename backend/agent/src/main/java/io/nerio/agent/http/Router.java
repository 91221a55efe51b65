package io.nerio.agent.http;

import io.nerio.agent.core.Problem;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;

/** Method and path template ("/api/v1/clusters/{id}") to handler. Literal segments win over parameters. */
public final class Router {
  private final List<Route> routes = new ArrayList<>();

  public Router get(String template, Handler handler) {
    return add("GET", template, handler);
  }

  public Router post(String template, Handler handler) {
    return add("POST", template, handler);
  }

  public Router put(String template, Handler handler) {
    return add("PUT", template, handler);
  }

  public Router delete(String template, Handler handler) {
    return add("DELETE", template, handler);
  }

  /** A GET endpoint whose answer is an event stream; see {@link StreamHandler}. */
  public synchronized Router stream(String template, StreamHandler handler) {
    routes.add(new Route("GET", split(template), null, handler));
    return this;
  }

  public synchronized Router add(String method, String template, Handler handler) {
    routes.add(new Route(method, split(template), handler, null));
    return this;
  }

  /** The handler and path parameters for a request, or a 404 or 405 answer. */
  public synchronized Match match(String method, List<String> segments) {
    Match best = null;
    int bestLiterals = -1;
    TreeSet<String> allowed = new TreeSet<>();
    for (Route route : routes) {
      Map<String, String> params = route.bind(segments);
      if (params == null) {
        continue;
      }
      if (!route.method.equals(method)) {
        allowed.add(route.method);
        continue;
      }
      int literals = route.literalCount();
      if (literals > bestLiterals) {
        best = new Match(route.handler, route.stream, params);
        bestLiterals = literals;
      }
    }
    if (best != null) {
      return best;
    }
    if (!allowed.isEmpty()) {
      throw new MethodNotAllowed(method, String.join(", ", allowed));
    }
    throw Problem.notFound("There is no such endpoint: " + method + " /" + String.join("/", segments) + ".");
  }

  static List<String> split(String template) {
    return Arrays.stream(template.split("/")).filter(s -> !s.isEmpty()).toList();
  }

  /** Either {@code handler} or {@code stream} is set. */
  public record Match(Handler handler, StreamHandler stream, Map<String, String> params) {}

  /** 405, with the methods the path does take. */
  public static final class MethodNotAllowed extends Problem {
    private final String allow;

    MethodNotAllowed(String method, String allow) {
      super(405, "This endpoint does not take " + method + " requests; it takes " + allow + ".", "Method not allowed");
      this.allow = allow;
    }

    public String allow() {
      return allow;
    }
  }

  private record Route(String method, List<String> segments, Handler handler, StreamHandler stream) {
    Map<String, String> bind(List<String> actual) {
      if (actual.size() != segments.size()) {
        return null;
      }
      Map<String, String> params = new LinkedHashMap<>();
      for (int i = 0; i < segments.size(); i++) {
        String expected = segments.get(i);
        if (expected.startsWith("{") && expected.endsWith("}")) {
          params.put(expected.substring(1, expected.length() - 1), actual.get(i));
        } else if (!expected.equals(actual.get(i))) {
          return null;
        }
      }
      return params;
    }

    int literalCount() {
      return (int) segments.stream().filter(s -> !s.startsWith("{")).count();
    }
  }
}
