package io.nerio.agent.http;

/** An answer other than 2xx, thrown from anywhere below a handler; the message is a sentence for the user. */
public class ApiException extends RuntimeException {
  private final int status;
  private final String error;

  public ApiException(int status, String message, String error) {
    super(message);
    this.status = status;
    this.error = error;
  }

  public ApiException(int status, String message, String error, Throwable cause) {
    super(message, cause);
    this.status = status;
    this.error = error;
  }

  public int status() {
    return status;
  }

  public String error() {
    return error;
  }

  public static ApiException badRequest(String message) {
    return new ApiException(400, message, "Invalid request");
  }

  public static ApiException notFound(String message) {
    return new ApiException(404, message, "Not found");
  }
}
