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
  private final List<GuardedScope> scopes = new ArrayList<>();

  /** Checks that a write may go to the resource a path parameter names; it throws to refuse. */
  @FunctionalInterface
  public interface WriteGuard {
    void check(String value);
  }

  private record GuardedScope(List<String> prefix, WriteGuard check) {}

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

  /**
   * A POST below a guarded scope that changes nothing (a connection test, a search), so the write guard lets it
   * through. Every other POST, PUT and DELETE there is a write: a feature added later is guarded without asking.
   */
  public Router postRead(String template, Handler handler) {
    return add(new Route("POST", split(template), handler, null, true, null));
  }

  /**
   * Guards every write below {@code prefix} (a template ending in one parameter, such as "/api/v1/clusters/{id}";
   * the parameter may have any name in the routes): {@code check} gets the parameter's value before the request's
   * body is read. The prefix itself (editing or deleting the resource) is not below it.
   */
  public synchronized Router guardWrites(String prefix, WriteGuard check) {
    scopes.add(new GuardedScope(split(prefix), check));
    return this;
  }

  /** A GET endpoint whose answer is an event stream; see {@link StreamHandler}. */
  public synchronized Router stream(String template, StreamHandler handler) {
    return add(new Route("GET", split(template), null, handler, true, null));
  }

  /**
   * A POST whose body the handler reads itself while it arrives ({@link Exchange#bodyStream}): a bulk upload in
   * {@code mediaType}, of any length, that is never held whole. It is a write, guarded like every other.
   */
  public Router postStream(String template, String mediaType, Handler handler) {
    return add(new Route("POST", split(template), handler, null, false, mediaType));
  }

  public Router add(String method, String template, Handler handler) {
    return add(new Route(method, split(template), handler, null, method.equals("GET"), null));
  }

  private synchronized Router add(Route route) {
    routes.add(route);
    return this;
  }

  /** The handler and path parameters for a request, or a 404 or 405 answer. */
  public synchronized Match match(String method, List<String> segments) {
    Match best = null;
    Route bestRoute = null;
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
        best = new Match(route.handler, route.stream, params, route.streamedBody);
        bestRoute = route;
        bestLiterals = literals;
      }
    }
    if (best != null) {
      if (!bestRoute.read) {
        for (GuardedScope scope : scopes) {
          String param = bestRoute.below(scope.prefix());
          if (param != null) {
            scope.check().check(best.params().get(param));
          }
        }
      }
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

  /**
   * Either {@code handler} or {@code stream} is set. {@code streamedBody} is the media type of a body the handler
   * reads as it arrives, or null for a body read whole before the handler runs.
   */
  public record Match(Handler handler, StreamHandler stream, Map<String, String> params, String streamedBody) {}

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

  private record Route(String method, List<String> segments, Handler handler, StreamHandler stream, boolean read,
      String streamedBody) {
    /** The name of the prefix's last parameter in this route, when the route lies below the prefix; else null. */
    String below(List<String> prefix) {
      if (segments.size() <= prefix.size()) {
        return null;
      }
      for (int i = 0; i < prefix.size() - 1; i++) {
        if (!prefix.get(i).equals(segments.get(i))) {
          return null;
        }
      }
      String last = segments.get(prefix.size() - 1);
      return last.startsWith("{") && last.endsWith("}") ? last.substring(1, last.length() - 1) : null;
    }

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
