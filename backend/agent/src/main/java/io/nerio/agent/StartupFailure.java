package io.nerio.agent;

/**
 * A start-up problem the agent cannot get past. It ends the process with one of the exit codes the shell
 * understands, after writing the fatal marker line with a sentence for the user.
 */
public final class StartupFailure extends RuntimeException {
  /** The port cannot be bound: the shell picks another one and relaunches. */
  public static final int PORT_UNAVAILABLE = 10;
  /** Another agent holds the state directory: the shell retries for a while. */
  public static final int STATE_LOCKED = 11;
  /** Anything else that a relaunch would not fix. */
  public static final int UNRECOVERABLE = 12;

  private final int exitCode;
  private final String word;

  public StartupFailure(int exitCode, String word, String sentence, Throwable cause) {
    super(sentence, cause);
    this.exitCode = exitCode;
    this.word = word;
  }

  public StartupFailure(int exitCode, String word, String sentence) {
    this(exitCode, word, sentence, null);
  }

  public int exitCode() {
    return exitCode;
  }

  /** The line the shell looks for in the agent's output. */
  public String fatalLine() {
    return "NERIO_AGENT_FATAL " + word + " " + getMessage().replace('\n', ' ').replace('\r', ' ');
  }
}
