package io.nerio.agent.core;

import java.util.List;

/** One page of a list; {@code page} and {@code size} echo the request. */
public record Page<T>(List<T> content, long totalElements, int page, int size) {

  /** Cuts one page out of the whole, already filtered and ordered, list. */
  public static <T> Page<T> of(List<T> all, PageRequest request) {
    long from = (long) request.page() * request.size();
    List<T> content = from >= all.size()
        ? List.of()
        : all.subList((int) from, (int) Math.min(all.size(), from + request.size()));
    return new Page<>(List.copyOf(content), all.size(), request.page(), request.size());
  }
}
