package io.nerio.agent.core;

/** Which page of a list to answer: the request keys {@code page}, {@code size} and {@code search}, checked. */
public record PageRequest(int page, int size, String search) {
  public static final int DEFAULT_SIZE = 50;
  public static final int MAX_SIZE = 500;

  /** Checks the numbers; a blank search is none. */
  public static PageRequest of(int page, int size, String search) {
    if (page < 0) {
      throw Problem.badRequest("The page number must be 0 or more.");
    }
    if (size < 1 || size > MAX_SIZE) {
      throw Problem.badRequest("The page size must be between 1 and " + MAX_SIZE + ".");
    }
    return new PageRequest(page, size, search == null || search.isBlank() ? null : search.trim());
  }
}
