package io.nerio.agent.topic;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.core.DaemonThreads;
import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Pace;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.BulkWriter;
import io.nerio.agent.store.BackgroundJobs;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.KafkaGateway;
import io.nerio.agent.kafka.TailConsumer;
import io.nerio.agent.kafka.TopicLookup;
import io.nerio.agent.kafka.TopicLookup.OffsetRange;
import io.nerio.agent.kafka.TopicNames;
import io.nerio.agent.topic.TopicRequests.StartCopy;
import java.nio.file.Path;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.UUID;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.atomic.AtomicLong;
import org.apache.kafka.clients.admin.DescribeTopicsOptions;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.consumer.ConsumerRecords;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.errors.WakeupException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * Background copies of one topic's messages into another of the same cluster. Each copy reads every source
 * partition from its start up to the end offset taken when the copy began, and writes each record to the same
 * partition number with its key, headers and timestamp. Memory stays bounded by the consumer's fetch and the
 * producer's buffer, whatever the size of the topic.
 *
 * <p>A copy writes with a producer of its own rather than the cluster's shared one: a copy that fails (its target
 * deleted, a broker refusing its records) then blocks and times out alone, without spoiling or delaying the
 * producer that the message endpoints share, and a cancelled copy drops what it has buffered. That producer lives
 * inside the copy's reader, which the gateway owns, so editing or deleting the cluster ends the copy too.
 */
public final class TopicCopies {
  private static final Logger log = LoggerFactory.getLogger(TopicCopies.class);
  /** Finished copies stay listed this long, so that a reopened topic still shows how its copy ended. */
  static final Duration KEEP = Duration.ofHours(1);
  private static final Duration POLL = Duration.ofMillis(200);
  /** How often a running copy checks that both topics still exist. */
  private static final long CHECK_EVERY_MS = 2_000;
  /** Bounded wait for the copy thread on cancel (the writer bounds the wait for records in flight). */
  private static final long CANCEL_WAIT_MS = 10_000;
  /** The time budget of the requests that look at both topics, when a copy starts and when it checks on them. */
  private static final Duration REQUEST_TIME = Duration.ofSeconds(15);
  /** The limit around them, with room for making the client. */
  private static final Duration LIMIT = Duration.ofSeconds(20);

  private final ClusterAccess access;
  private final Pace pace;
  private final BackgroundJobs<Job, CopyRecords.Saved> jobs;
  private final ExecutorService runner = Executors.newCachedThreadPool(new DaemonThreads("topic-copy-"));

  /**
   * {@code pace}: the pace limit of every copy. The copies saved in {@code dataDir} come
   * back; one that was running when the agent stopped is shown as failed, ready to be resumed.
   */
  public TopicCopies(ClusterAccess access, Pace pace, Path dataDir, ObjectMapper json) {
    this.access = access;
    this.pace = pace;
    this.jobs = new BackgroundJobs<>(dataDir, CopyRecords.FILE_NAME, "copies", CopyRecords.Saved.class, json,
        Job::restore, Job::saved, KEEP);
  }

  public TopicCopy start(String clusterId, StartCopy request) {
    String source = TopicNames.require(request.source(), "source topic");
    String target = TopicNames.require(request.target(), "target topic");
    if (source.equals(target)) {
      throw Problem.badRequest("“" + source + "” cannot be copied into itself: every message would only be"
          + " duplicated. Choose another target topic.");
    }
    if (TopicNames.isReserved(target)) {
      throw TopicNames.internal(target, "copy messages into it");
    }
    jobs.prune();
    requireNoRunningCopyInto(clusterId, target);
    Plan plan = access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(REQUEST_TIME);
      TopicDescription from = TopicErrors.describe(admin, source, deadline);
      TopicDescription to = TopicErrors.describe(admin, target, deadline);
      if (to.isInternal()) {
        throw TopicNames.internal(target, "copy messages into it");
      }
      Map<TopicPartition, OffsetRange> sourceNow = TopicLookup.ranges(admin, TopicLookup.partitions(from), deadline);
      Map<TopicPartition, OffsetRange> targetNow = TopicLookup.ranges(admin, TopicLookup.partitions(to), deadline);
      Map<TopicPartition, long[]> ranges = new LinkedHashMap<>();
      for (Map.Entry<TopicPartition, OffsetRange> range : sourceNow.entrySet()) {
        if (!range.getValue().known()) {
          throw new Problem(503, "Partition " + range.getKey().partition() + " of “" + source + "” has no leader just"
              + " now, so its messages cannot be read. Copy again once the cluster has recovered.", "Partition offline");
        }
        ranges.put(range.getKey(), new long[] {range.getValue().begin(), range.getValue().end()});
      }
      // Where the target ends now: what lies beyond later was written by this copy, if the target was empty.
      Map<Integer, Long> targetBase = new LinkedHashMap<>();
      boolean targetHadRecords = false;
      for (Map.Entry<TopicPartition, OffsetRange> range : targetNow.entrySet()) {
        OffsetRange offsets = range.getValue();
        targetBase.put(range.getKey().partition(), offsets.end());
        targetHadRecords |= !offsets.known() || offsets.end() > offsets.begin();
      }
      return new Plan(ranges, from.partitions().size(), to.partitions().size(), targetBase, targetHadRecords, Map.of());
    });

    Job job;
    synchronized (jobs) {
      requireNoRunningCopyInto(clusterId, target);
      job = new Job(UUID.randomUUID().toString(), clusterId, source, target, jobs.nextSequence(), plan,
          Instant.now(), 0, request.deletesSource());
      jobs.put(job);
    }
    if (plan.targetPartitions < plan.sourcePartitions) {
      job.finish(TopicCopy.FAILED, "“" + target + "” has " + plan.targetPartitions + " partitions, fewer than the "
          + plan.sourcePartitions + " of “" + source + "”, and every message keeps its partition number. Add partitions"
          + " to “" + target + "”, then copy again.");
      jobs.save();
      return job.snapshot();
    }
    log.info("copy {}: {} → {} ({} messages)", job.id, source, target, plan.total());
    jobs.save();
    runner.execute(() -> run(job));
    return job.snapshot();
  }

  /**
   * Goes on with a copy that ended early, from where the target ends now: a copy writes each partition in order,
   * so the records the target gained since the copy began are exactly the first ones of each source range.
   * That holds only when the target held no records of its own at the start; otherwise this is refused.
   */
  public TopicCopy resume(String clusterId, String id) {
    Job old = require(clusterId, id);
    String state = old.state();
    if (!state.equals(TopicCopy.FAILED) && !state.equals(TopicCopy.CANCELLED)) {
      throw new Problem(409, state.equals(TopicCopy.RUNNING) ? "This copy is still running."
          : "This copy has completed; there is nothing left to copy.", "Not resumable");
    }
    Plan plan = old.plan;
    if (plan.targetHadRecords) {
      throw new Problem(409, "“" + old.target + "” already held messages when this copy began, so where the copy"
          + " stopped cannot be told from the topic. Empty the target and copy again.", "Not resumable");
    }
    requireNoRunningCopyInto(clusterId, old.target);
    Map<Integer, Long> skip = access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(REQUEST_TIME);
      TopicDescription from = TopicErrors.describe(admin, old.source, deadline);
      TopicDescription to = TopicErrors.describe(admin, old.target, deadline);
      Map<TopicPartition, OffsetRange> sourceNow = TopicLookup.ranges(admin, TopicLookup.partitions(from), deadline);
      Map<TopicPartition, OffsetRange> targetNow = TopicLookup.ranges(admin, TopicLookup.partitions(to), deadline);
      Map<Integer, Long> written = new LinkedHashMap<>();
      for (Map.Entry<TopicPartition, long[]> range : plan.ranges.entrySet()) {
        int p = range.getKey().partition();
        Long base = plan.targetBase.get(p);
        OffsetRange target = targetNow.get(new TopicPartition(old.target, p));
        OffsetRange source = sourceNow.get(range.getKey());
        if (base == null || target == null || target.end() == null || source == null || source.begin() == null) {
          throw new Problem(409, "Partition " + p + " of “" + old.source + "” or “" + old.target + "” cannot tell"
              + " its offsets just now, so the copy cannot go on from the right place. Try again once the cluster has"
              + " recovered.", "Not resumable");
        }
        long count = target.end() - base;
        long[] planned = range.getValue();
        if (count < 0 || count > planned[1] - planned[0]) {
          throw new Problem(409, "“" + old.target + "” no longer matches what this copy wrote to it (it was"
              + " emptied, recreated or written to since), so the copy cannot go on. Copy again into an empty topic.",
              "Not resumable");
        }
        if (count < planned[1] - planned[0] && source.begin() > planned[0]) {
          throw new Problem(409, "Messages of “" + old.source + "” that this copy had still to read were deleted"
              + " since (retention or a deletion), so the copy cannot go on from the right place. Copy again.",
              "Not resumable");
        }
        written.put(p, count);
      }
      return written;
    });
    long done = skip.values().stream().mapToLong(Long::longValue).sum();
    Job job;
    synchronized (jobs) {
      requireNoRunningCopyInto(clusterId, old.target);
      if (jobs.find(clusterId, id) != old) {
        throw new Problem(409, "This copy was resumed already.", "Not resumable");
      }
      job = new Job(id, clusterId, old.source, old.target, jobs.nextSequence(), plan.resumedAfter(skip),
          old.startedAt, done, old.deleteSource);
      jobs.put(job);
    }
    log.info("copy {} resumed: {} → {} ({} of {} messages copied before)", id, old.source, old.target, done,
        plan.total());
    jobs.save();
    runner.execute(() -> run(job));
    return job.snapshot();
  }

  /** One running copy per target: two at once would each write every message into it. */
  private void requireNoRunningCopyInto(String clusterId, String target) {
    for (Job job : jobs.all()) {
      if (job.clusterId.equals(clusterId) && job.target.equals(target) && job.state().equals(TopicCopy.RUNNING)) {
        throw new Problem(409, "A copy into “" + target + "” is already running (from “" + job.source + "”);"
            + " two at once would write every message twice. Wait for it to end or cancel it, then copy again.",
            "Copy running");
      }
    }
  }

  public TopicCopy get(String clusterId, String id) {
    return require(clusterId, id).snapshot();
  }

  /** Copies into a topic, the most recently started first. */
  public List<TopicCopy> into(String clusterId, String target) {
    if (target == null || target.isBlank()) {
      throw Problem.badRequest("Name the target topic with the query parameter “target”.");
    }
    return jobs.newestFirst(clusterId)
        .filter(job -> job.target.equals(target))
        .map(Job::snapshot)
        .toList();
  }

  /** Stops a running copy and answers once it has stopped; messages already written stay in the target. */
  public TopicCopy cancel(String clusterId, String id) throws InterruptedException {
    Job job = require(clusterId, id);
    if (!job.state().equals(TopicCopy.RUNNING)) {
      return job.snapshot();
    }
    if (!job.stop(CANCEL_WAIT_MS)) {
      // still draining: it is cancelled all the same, and nothing it does later changes the record
      job.finish(TopicCopy.CANCELLED, null);
      jobs.save();
    }
    return job.snapshot();
  }

  private Job require(String clusterId, String id) {
    Job job = jobs.find(clusterId, id);
    if (job == null) {
      throw Problem.notFound("There is no topic copy with the id “" + id + "”; copies are kept for an hour after"
          + " they end. Start the copy again if you need it.");
    }
    return job;
  }

  private void run(Job job) {
    TailConsumer tail = null;
    try {
      KafkaGateway gateway = access.gateway(job.clusterId);
      tail = gateway.openTail();
      job.tail = tail;
      copy(job, gateway, tail);
    } catch (Exception | LinkageError e) {
      if (job.cancelRequested) {
        // the wake-up that asked it to stop can surface in any consumer call, not only in a poll
        job.finish(TopicCopy.CANCELLED, null);
      } else if (tail != null && tail.isClosed()) {
        // closed by the gateway, not by this copy: the connection changed or went
        job.finish(TopicCopy.FAILED, connectionClosed(job));
      } else {
        job.finish(TopicCopy.FAILED, failure(job, e));
      }
    } finally {
      job.tail = null;
      if (tail != null) {
        tail.close();
      }
      jobs.save();
      job.done.countDown();
    }
  }

  /**
   * Reads and writes until the source ranges are done or the copy must end. The count is of acknowledged
   * writes, and the copy's end is recorded only once its producer has closed, so no acknowledgement arrives
   * after the count is final: it is what the target holds from this copy.
   */
  private void copy(Job job, KafkaGateway gateway, TailConsumer tail) throws Exception {
    Plan plan = job.plan;
    Consumer<byte[], byte[]> consumer = tail.consumer();
    Map<TopicPartition, Long> ends = new LinkedHashMap<>();
    Map<Integer, Long> skip = new HashMap<>(plan.skip);
    plan.ranges.forEach((tp, range) -> {
      if (range[1] > range[0]) {
        ends.put(tp, range[1]);
      }
    });
    consumer.assign(ends.keySet());
    ends.keySet().forEach(tp -> consumer.seek(tp, plan.ranges.get(tp)[0]));

    BulkWriter writer = new BulkWriter(gateway.settings(), "nerio-copy-" + shortId(job.id));
    String[] outcome = null; // state and reason, recorded once the producer has closed
    try {
      Set<TopicPartition> remaining = new HashSet<>(ends.keySet());
      long sent = 0;
      long started = System.nanoTime();
      long nextCheck = System.currentTimeMillis() + CHECK_EVERY_MS;
      while (!remaining.isEmpty() && !job.cancelRequested && !writer.failed()) {
        ConsumerRecords<byte[], byte[]> records;
        try {
          records = consumer.poll(POLL);
        } catch (WakeupException e) {
          if (job.cancelRequested || tail.isClosed()) {
            break;
          }
          continue;
        }
        for (TopicPartition tp : records.partitions()) {
          long end = ends.get(tp);
          for (ConsumerRecord<byte[], byte[]> r : records.records(tp)) {
            if (r.offset() >= end) {
              break;
            }
            long toSkip = skip.getOrDefault(tp.partition(), 0L);
            if (toSkip > 0) {
              // copied before the copy was resumed
              skip.put(tp.partition(), toSkip - 1);
              continue;
            }
            writer.send(new ProducerRecord<>(job.target, r.partition(), r.timestamp() < 0 ? null : r.timestamp(),
                r.key(), r.value(), r.headers()), job.copied::incrementAndGet, null);
            sent++;
          }
        }
        for (TopicPartition tp : List.copyOf(remaining)) {
          if (consumer.position(tp) >= ends.get(tp)) {
            remaining.remove(tp);
            consumer.pause(List.of(tp));
          }
        }
        pace.await(sent, started, () -> job.cancelRequested);
        if (System.currentTimeMillis() >= nextCheck) {
          String gone = missingTopic(job);
          if (gone != null) {
            outcome = new String[] {TopicCopy.FAILED, gone};
            return;
          }
          jobs.save();
          nextCheck = System.currentTimeMillis() + CHECK_EVERY_MS;
        }
      }
      if (tail.isClosed() && !job.cancelRequested) {
        outcome = new String[] {TopicCopy.FAILED, null};
        return;
      }
      if (job.cancelRequested) {
        outcome = new String[] {TopicCopy.CANCELLED, null};
        return;
      }
      writer.finish();
      outcome = new String[] {TopicCopy.COMPLETED, null};
    } finally {
      writer.close();
      if (outcome != null) {
        switch (outcome[0]) {
          case TopicCopy.COMPLETED -> {
            // A rename's source goes only now, with every message in the target, and before the copy shows as
            // completed, so that whoever waits for that sees the rename done.
            String note = job.deleteSource ? deleteSource(job) : null;
            job.complete(note);
            log.info("copy {} completed: {} messages", job.id, job.copied.get());
          }
          case TopicCopy.CANCELLED -> {
            job.finish(TopicCopy.CANCELLED, null);
            log.info("copy {} cancelled after {} messages", job.id, job.copied.get());
          }
          default -> job.finish(TopicCopy.FAILED, outcome[1] == null ? connectionClosed(job) : deleted(job, outcome[1]));
        }
      }
    }
  }

  /** Deletes a completed rename's source; null when it is gone, else the sentence that says it is still there. */
  private String deleteSource(Job job) {
    try {
      access.admin(job.clusterId, LIMIT, admin -> {
        TopicService.deleteTopic(admin, new Deadline(REQUEST_TIME), job.source);
        return null;
      });
      log.info("copy {}: renamed {} to {}, the messages copied", job.id, job.source, job.target);
      return null;
    } catch (RuntimeException e) {
      log.warn("copy {}: the messages are in {}, but {} could not be deleted", job.id, job.target, job.source, e);
      return "Every message was copied into “" + job.target + "”, but “" + job.source + "” could not be deleted ("
          + e.getMessage() + "). Both topics exist now; delete “" + job.source + "” once the cause is fixed.";
    }
  }

  /** The topic of the copy that no longer exists (the target first), or null when both do; one request for both. */
  private String missingTopic(Job job) {
    List<String> topics = List.of(job.target, job.source);
    return access.admin(job.clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(REQUEST_TIME);
      Map<String, KafkaFuture<TopicDescription>> described = admin.describeTopics(topics,
          deadline.limit(new DescribeTopicsOptions())).topicNameValues();
      for (String topic : topics) {
        try {
          deadline.await(described.get(topic));
        } catch (Exception e) {
          if (TopicErrors.isUnknownTopic(e)) {
            return topic;
          }
          throw TopicErrors.translate(e, topic);
        }
      }
      return null;
    });
  }

  private String failure(Job job, Throwable e) {
    if (e instanceof Problem api && api.status() == 404) {
      return api.getMessage();
    }
    try {
      String gone = missingTopic(job);
      if (gone != null) {
        return deleted(job, gone);
      }
    } catch (RuntimeException ignored) {
      // the cluster cannot tell now; report the write failure itself
    }
    log.warn("copy {} failed", job.id, e);
    Problem problem = KafkaErrors.classify(e, "“" + job.target + "”", LIMIT);
    String reason = problem != null ? problem.sentence() : "The copy stopped because of an unexpected error; details are"
        + " in the agent log.";
    return reason + " " + copiedSoFar(job);
  }

  private static String connectionClosed(Job job) {
    return "The cluster's connection was edited or deleted while the copy ran; " + copiedSoFar(job)
        + " Start the copy again if you still need it.";
  }

  private static String deleted(Job job, String topic) {
    String role = topic.equals(job.target) ? "target" : "source";
    return "The " + role + " topic “" + topic + "” was deleted while the copy ran; " + copiedSoFar(job);
  }

  private static String copiedSoFar(Job job) {
    long copied = job.copied.get();
    return copied == 1 ? "1 message had been copied." : copied + " messages had been copied.";
  }

  private static String shortId(String id) {
    return id.substring(0, 8);
  }

  /**
   * What a copy reads: each source partition's range, the target's end offsets when it began and whether the
   * target held records then, and for a resumed copy how many records of each partition were copied before.
   */
  private record Plan(Map<TopicPartition, long[]> ranges, int sourcePartitions, int targetPartitions,
      Map<Integer, Long> targetBase, boolean targetHadRecords, Map<Integer, Long> skip) {
    long total() {
      return ranges.values().stream().mapToLong(r -> Math.max(0, r[1] - r[0])).sum();
    }

    Plan resumedAfter(Map<Integer, Long> copied) {
      return new Plan(ranges, sourcePartitions, targetPartitions, targetBase, targetHadRecords, Map.copyOf(copied));
    }
  }

  /** One run of a copy. Once it has left RUNNING it never changes again; a resumed copy is a new run. */
  private static final class Job extends BackgroundJobs.Job {
    final String source;
    final String target;
    final Plan plan;
    final Instant startedAt;
    final boolean deleteSource;
    final AtomicLong copied = new AtomicLong();
    private long total;
    private String state = TopicCopy.RUNNING;
    private String error;
    private Instant finishedAt;
    private long finalCopied;

    Job(String id, String clusterId, String source, String target, long sequence, Plan plan, Instant startedAt,
        long copiedBefore, boolean deleteSource) {
      super(id, clusterId, sequence);
      this.source = source;
      this.target = target;
      this.plan = plan;
      this.startedAt = startedAt;
      this.deleteSource = deleteSource;
      this.total = plan.total();
      copied.set(copiedBefore);
    }

    /** A saved copy; one that was running when the agent stopped has failed, and says how far it got. */
    static Job restore(CopyRecords.Saved saved) {
      Map<TopicPartition, long[]> ranges = new LinkedHashMap<>();
      Map<Integer, Long> targetBase = new HashMap<>();
      for (CopyRecords.SavedPartition p : saved.partitions()) {
        ranges.put(new TopicPartition(saved.source(), p.partition()), new long[] {p.from(), p.until()});
        targetBase.put(p.partition(), p.targetBase());
      }
      Plan plan = new Plan(ranges, saved.sourcePartitions(), saved.targetPartitions(), targetBase,
          saved.targetHadRecords(), Map.of());
      Job job = new Job(saved.id(), saved.clusterId(), saved.source(), saved.target(), saved.sequence(), plan,
          saved.startedAt(), saved.copied(), Boolean.TRUE.equals(saved.deleteSource()));
      job.total = saved.total();
      job.done.countDown();
      if (saved.state().equals(TopicCopy.RUNNING)) {
        job.finish(TopicCopy.FAILED, String.format(Locale.ROOT, "The agent stopped during the copy: %,d of %,d copied.",
            saved.copied(), saved.total()));
      } else {
        job.state = saved.state();
        job.error = saved.error();
        job.finishedAt = saved.finishedAt();
        job.finalCopied = saved.copied();
      }
      return job;
    }

    synchronized CopyRecords.Saved saved() {
      List<CopyRecords.SavedPartition> partitions = new ArrayList<>();
      plan.ranges.forEach((tp, range) ->
          partitions.add(new CopyRecords.SavedPartition(tp.partition(), range[0], range[1], plan.targetBase.get(tp.partition()))));
      long done = state.equals(TopicCopy.RUNNING) ? copied.get() : finalCopied;
      return new CopyRecords.Saved(id, clusterId, source, target, sequence, startedAt, finishedAt, state, error, done,
          total, plan.sourcePartitions, plan.targetPartitions, plan.targetHadRecords, partitions, deleteSource);
    }

    synchronized String state() {
      return state;
    }

    @Override
    public synchronized Instant finishedAt() {
      return finishedAt;
    }

    /** Leaves RUNNING once; later calls change nothing. */
    synchronized boolean finish(String newState, String reason) {
      if (!state.equals(TopicCopy.RUNNING)) {
        return false;
      }
      state = newState;
      error = reason;
      finishedAt = Instant.now();
      finalCopied = copied.get();
      return true;
    }

    /**
     * The end offsets were an upper bound (transaction markers, compaction): the total is what was copied.
     * {@code note}: what is still to be done by hand, or null.
     */
    synchronized void complete(String note) {
      if (finish(TopicCopy.COMPLETED, note)) {
        total = finalCopied;
      }
    }

    synchronized TopicCopy snapshot() {
      long done = state.equals(TopicCopy.RUNNING) ? copied.get() : finalCopied;
      double progress = state.equals(TopicCopy.COMPLETED) ? 1.0 : total == 0 ? 0.0 : Math.min(1.0, (double) done / total);
      boolean resumable = (state.equals(TopicCopy.FAILED) || state.equals(TopicCopy.CANCELLED)) && !plan.targetHadRecords
          && !plan.ranges.isEmpty();
      return new TopicCopy(id, state, source, target, done, total, progress, error, startedAt, finishedAt, resumable,
          deleteSource);
    }
  }
}
