package io.nerio.agent.http;

/** The {@code page}, {@code size} and {@code search} query parameters of list endpoints. */
public record PageRequest(int page, int size, String search) {
  public static final int DEFAULT_SIZE = 50;
  public static final int MAX_SIZE = 500;

  public static PageRequest from(Exchange exchange) {
    int page = exchange.queryInt("page", 0);
    int size = exchange.queryInt("size", DEFAULT_SIZE);
    if (page < 0) {
      throw ApiException.badRequest("The page number must be 0 or more.");
    }
    if (size < 1 || size > MAX_SIZE) {
      throw ApiException.badRequest("The page size must be between 1 and " + MAX_SIZE + ".");
    }
    String search = exchange.query("search");
    search = search == null || search.isBlank() ? null : search.trim();
    return new PageRequest(page, size, search);
  }
}
