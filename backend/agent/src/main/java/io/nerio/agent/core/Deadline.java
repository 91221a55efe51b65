package io.nerio.agent.core;

import java.time.Duration;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import org.apache.kafka.clients.admin.AbstractOptions;
import org.apache.kafka.common.KafkaFuture;

/** One time budget for every Kafka request of an answer: all are sent first, then waited for. */
public final class Deadline {
  private final long end;

  public Deadline(Duration limit) {
    end = System.nanoTime() + limit.toNanos();
  }

  /** The options with what is left of the budget as their time-out. */
  public <O extends AbstractOptions<O>> O limit(O options) {
    return options.timeoutMs(remainingMs());
  }

  /** The future's value; a Kafka failure is thrown as itself, not wrapped. */
  public <T> T await(KafkaFuture<T> future) throws Exception {
    try {
      // A little slack beyond the requests' own time-out, so that Kafka's own, more telling error arrives first.
      return future.get(remainingMs() + 500L, TimeUnit.MILLISECONDS);
    } catch (ExecutionException e) {
      throw e.getCause() instanceof Exception cause ? cause : e;
    }
  }

  /** What is left of the budget; zero once it is spent. */
  public Duration remaining() {
    return Duration.ofNanos(Math.max(0, end - System.nanoTime()));
  }

  public int remainingMs() {
    return (int) Math.max(1, TimeUnit.NANOSECONDS.toMillis(end - System.nanoTime()));
  }
}
