package io.nerio.agent.core;

/**
 * An answer other than 2xx, thrown from anywhere below a handler: a status, a sentence for the user and a short
 * reason. Features throw it for their own refusals; the Kafka layer throws it with a failure put into words.
 */
public class Problem extends RuntimeException {
  private final int status;
  private final String reason;

  public Problem(int status, String sentence, String reason) {
    super(sentence);
    this.status = status;
    this.reason = reason;
  }

  public Problem(int status, String sentence, String reason, Throwable cause) {
    super(sentence, cause);
    this.status = status;
    this.reason = reason;
  }

  public int status() {
    return status;
  }

  /** The sentence for the user: what happened and what to do. */
  public String sentence() {
    return getMessage();
  }

  /** The short reason, as in "Not found". */
  public String reason() {
    return reason;
  }

  public static Problem badRequest(String sentence) {
    return new Problem(400, sentence, "Invalid request");
  }

  public static Problem notFound(String sentence) {
    return new Problem(404, sentence, "Not found");
  }
}
