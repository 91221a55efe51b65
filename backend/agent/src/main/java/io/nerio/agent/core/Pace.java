package io.nerio.agent.core;

import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * A pace limit for the bulk writes (topic copies, records sent again), in records per second; 0 for none. It comes
 * from NERIO_AGENT_COPY_RATE, so that a busy cluster can be spared, and a test can watch a long job run.
 */
public final class Pace {
  private static final Logger log = LoggerFactory.getLogger(Pace.class);
  public static final Pace NONE = new Pace(0);

  private final long perSecond;

  public Pace(long perSecond) {
    this.perSecond = Math.max(0, perSecond);
  }

  /** The pace from NERIO_AGENT_COPY_RATE (records per second), none when unset. */
  public static Pace fromEnvironment(Map<String, String> env) {
    String raw = env.get("NERIO_AGENT_COPY_RATE");
    if (raw == null || raw.isBlank()) {
      return NONE;
    }
    try {
      return new Pace(Long.parseLong(raw.trim()));
    } catch (NumberFormatException e) {
      log.warn("NERIO_AGENT_COPY_RATE is not a whole number ({}); copies run at full speed", raw);
      return NONE;
    }
  }

  /** Holds back until {@code sent} records since {@code startedNanos} keep to the pace, waking early for a stop. */
  public void await(long sent, long startedNanos, BooleanSupplier stop) throws InterruptedException {
    if (perSecond == 0) {
      return;
    }
    long due = startedNanos + TimeUnit.SECONDS.toNanos(sent) / perSecond;
    while (!stop.getAsBoolean() && System.nanoTime() < due) {
      Thread.sleep(Math.min(50, Math.max(1, TimeUnit.NANOSECONDS.toMillis(due - System.nanoTime()))));
    }
  }
}
