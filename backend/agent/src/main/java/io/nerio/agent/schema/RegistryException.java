package io.nerio.agent.schema;

/**
 * A schema registry failure already put into words: an HTTP status for the agent's answer, a sentence for the user
 * and a short reason. Sentences name the registry by its address only; credentials never appear in them.
 */
public final class RegistryException extends RuntimeException {
  private final int status;
  private final String error;

  public RegistryException(int status, String message, String error) {
    super(message);
    this.status = status;
    this.error = error;
  }

  public int status() {
    return status;
  }

  public String error() {
    return error;
  }

  /** True when the registry itself could not be used (down, slow, TLS, refused login), not one request refused. */
  public boolean unavailable() {
    return status == 502 || status == 504 || status == 401 || status == 403;
  }

  static RegistryException badSettings(String message) {
    return new RegistryException(400, message, "Invalid schema registry settings");
  }

  static RegistryException badInput(String message) {
    return new RegistryException(400, message, "Invalid request");
  }
}
