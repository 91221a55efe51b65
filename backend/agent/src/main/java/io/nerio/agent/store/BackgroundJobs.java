package io.nerio.agent.store;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.kafka.TailConsumer;
import java.nio.file.Path;
import java.time.Duration;
import java.time.Instant;
import java.util.Collection;
import java.util.Comparator;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.Function;
import java.util.stream.Stream;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The background jobs of one kind (topic copies, record jobs): held by id in the order they started, saved in the
 * data folder ({@link SavedJobs}), and dropped {@code keep} after they end. {@code J} is the job, {@code S} its
 * saved form.
 */
public final class BackgroundJobs<J extends BackgroundJobs.Job, S> {
  private static final Logger log = LoggerFactory.getLogger(BackgroundJobs.class);

  /** What the register needs of a job: its id, its cluster, its place in the order of starts, and its end. */
  public abstract static class Job {
    public final String id;
    public final String clusterId;
    public final long sequence;
    /** Counted down when the job's thread has ended. */
    public final CountDownLatch done = new CountDownLatch(1);
    public volatile boolean cancelRequested;
    /** The job's reader while it runs. */
    public volatile TailConsumer tail;

    protected Job(String id, String clusterId, long sequence) {
      this.id = id;
      this.clusterId = clusterId;
      this.sequence = sequence;
    }

    /** Null while it runs. */
    public abstract Instant finishedAt();

    /** Asks the job to stop and wakes its reader; whether its thread ended within the wait. */
    public boolean stop(long waitMs) throws InterruptedException {
      cancelRequested = true;
      TailConsumer reader = tail;
      if (reader != null) {
        reader.wakeup();
      }
      return done.await(waitMs, TimeUnit.MILLISECONDS);
    }
  }

  private final Map<String, J> jobs = new ConcurrentHashMap<>();
  private final AtomicLong sequence = new AtomicLong();
  private final SavedJobs<S> file;
  private final Function<J, S> saved;
  private final Duration keep;

  /**
   * Loads the saved jobs through {@code restore} (which turns a job that was running when the agent stopped into a
   * failed one), and saves them back without those that ended over {@code keep} ago.
   */
  public BackgroundJobs(Path dataDir, String fileName, String field, Class<S> savedType, ObjectMapper json,
      Function<S, J> restore, Function<J, S> saved, Duration keep) {
    this.file = new SavedJobs<>(dataDir, fileName, field, savedType, json);
    this.saved = saved;
    this.keep = keep;
    for (S one : file.load()) {
      try {
        J job = restore.apply(one);
        jobs.put(job.id, job);
        sequence.accumulateAndGet(job.sequence, Math::max);
      } catch (RuntimeException e) {
        log.warn("a saved job in {} is incomplete and was left out: {}", fileName, e.toString());
      }
    }
    if (!jobs.isEmpty()) {
      prune();
      save();
    }
  }

  /** The sequence of the next job to start. */
  public long nextSequence() {
    return sequence.incrementAndGet();
  }

  public void put(J job) {
    jobs.put(job.id, job);
  }

  /** The job of that cluster with that id, or null. */
  public J find(String clusterId, String id) {
    J job = jobs.get(id);
    return job == null || !job.clusterId.equals(clusterId) ? null : job;
  }

  public Collection<J> all() {
    return jobs.values();
  }

  /** A cluster's jobs, the most recently started first, after dropping those ended long ago. */
  public Stream<J> newestFirst(String clusterId) {
    prune();
    return jobs.values().stream()
        .filter(job -> job.clusterId.equals(clusterId))
        .sorted(Comparator.comparingLong((J job) -> job.sequence).reversed());
  }

  public void prune() {
    Instant cutoff = Instant.now().minus(keep);
    jobs.values().removeIf(job -> {
      Instant finished = job.finishedAt();
      return finished != null && finished.isBefore(cutoff);
    });
  }

  public void save() {
    file.save(() -> jobs.values().stream().sorted(Comparator.comparingLong((J job) -> job.sequence)).map(saved).toList());
  }
}
