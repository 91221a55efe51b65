package io.nerio.agent.topic;

import io.nerio.agent.http.ApiException;
import io.nerio.agent.http.DaemonThreads;
import io.nerio.agent.kafka.ClientConfigs;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.KafkaGateway;
import io.nerio.agent.kafka.TailConsumer;
import io.nerio.agent.kafka.TopicNames;
import io.nerio.agent.topic.TopicRequests.StartCopy;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.UUID;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;
import org.apache.kafka.clients.admin.DescribeTopicsOptions;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.consumer.ConsumerRecords;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.Producer;
import org.apache.kafka.clients.producer.ProducerConfig;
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
  /** Bounded waits when a copy ends: for records in flight on cancel, and for the copy thread on cancel. */
  private static final Duration DRAIN = Duration.ofSeconds(5);
  private static final long CANCEL_WAIT_MS = 10_000;

  private final ClusterAccess access;
  private final long maxRecordsPerSecond;
  private final Map<String, Job> jobs = new ConcurrentHashMap<>();
  private final AtomicLong sequence = new AtomicLong();
  private final ExecutorService runner = Executors.newCachedThreadPool(new DaemonThreads("topic-copy-"));

  /** {@code maxRecordsPerSecond}: a pace limit for every copy, 0 for none. */
  public TopicCopies(ClusterAccess access, long maxRecordsPerSecond) {
    this.access = access;
    this.maxRecordsPerSecond = maxRecordsPerSecond;
  }

  /** The pace limit from NERIO_AGENT_COPY_RATE (records per second), none when unset. */
  public static long rateFromEnvironment(Map<String, String> env) {
    String raw = env.get("NERIO_AGENT_COPY_RATE");
    if (raw == null || raw.isBlank()) {
      return 0;
    }
    try {
      return Math.max(0, Long.parseLong(raw.trim()));
    } catch (NumberFormatException e) {
      log.warn("NERIO_AGENT_COPY_RATE is not a whole number ({}); copies run at full speed", raw);
      return 0;
    }
  }

  public TopicCopy start(String clusterId, StartCopy request) {
    String source = TopicNames.require(request.source(), "source topic");
    String target = TopicNames.require(request.target(), "target topic");
    if (source.equals(target)) {
      throw ApiException.badRequest("“" + source + "” cannot be copied into itself: every message would only be"
          + " duplicated. Choose another target topic.");
    }
    if (TopicNames.isReserved(target)) {
      throw TopicErrors.internal(target, "copy messages into it");
    }
    prune();
    Plan plan = access.admin(clusterId, TopicService.LIMIT, admin -> {
      TopicDescription from = TopicService.describe(admin, source);
      TopicDescription to = TopicService.describe(admin, target);
      if (to.isInternal()) {
        throw TopicErrors.internal(target, "copy messages into it");
      }
      Map<TopicPartition, long[]> ranges = new LinkedHashMap<>();
      for (Map.Entry<Integer, Long[]> range : TopicService.offsetRanges(admin, from).entrySet()) {
        if (range.getValue()[0] == null || range.getValue()[1] == null) {
          throw new ApiException(503, "Partition " + range.getKey() + " of “" + source + "” has no leader just now, so"
              + " its messages cannot be read. Copy again once the cluster has recovered.", "Partition offline");
        }
        ranges.put(new TopicPartition(source, range.getKey()), new long[] {range.getValue()[0], range.getValue()[1]});
      }
      return new Plan(ranges, from.partitions().size(), to.partitions().size());
    });

    Job job = new Job(UUID.randomUUID().toString(), clusterId, source, target, sequence.incrementAndGet(), plan.total());
    jobs.put(job.id, job);
    if (plan.targetPartitions < plan.sourcePartitions) {
      job.finish(TopicCopy.FAILED, "“" + target + "” has " + plan.targetPartitions + " partitions, fewer than the "
          + plan.sourcePartitions + " of “" + source + "”, and every message keeps its partition number. Add partitions"
          + " to “" + target + "”, then copy again.");
      return job.snapshot();
    }
    log.info("copy {}: {} → {} ({} messages)", job.id, source, target, plan.total());
    runner.execute(() -> run(job, plan));
    return job.snapshot();
  }

  public TopicCopy get(String clusterId, String id) {
    return require(clusterId, id).snapshot();
  }

  /** Copies into a topic, the most recently started first. */
  public List<TopicCopy> into(String clusterId, String target) {
    if (target == null || target.isBlank()) {
      throw ApiException.badRequest("Name the target topic with the query parameter “target”.");
    }
    prune();
    return jobs.values().stream()
        .filter(job -> job.clusterId.equals(clusterId) && job.target.equals(target))
        .sorted(Comparator.comparingLong((Job job) -> job.sequence).reversed())
        .map(Job::snapshot)
        .toList();
  }

  /** Stops a running copy and answers once it has stopped; messages already written stay in the target. */
  public TopicCopy cancel(String clusterId, String id) throws InterruptedException {
    Job job = require(clusterId, id);
    if (!job.state().equals(TopicCopy.RUNNING)) {
      return job.snapshot();
    }
    job.cancelRequested = true;
    TailConsumer tail = job.tail;
    if (tail != null) {
      tail.wakeup();
    }
    if (!job.done.await(CANCEL_WAIT_MS, TimeUnit.MILLISECONDS)) {
      // still draining: it is cancelled all the same, and nothing it does later changes the record
      job.finish(TopicCopy.CANCELLED, null);
    }
    return job.snapshot();
  }

  private Job require(String clusterId, String id) {
    Job job = jobs.get(id);
    if (job == null || !job.clusterId.equals(clusterId)) {
      throw ApiException.notFound("There is no topic copy with the id “" + id + "”; copies are kept for an hour after"
          + " they end. Start the copy again if you need it.");
    }
    return job;
  }

  private void prune() {
    Instant cutoff = Instant.now().minus(KEEP);
    jobs.values().removeIf(job -> {
      Instant finished = job.finishedAt();
      return finished != null && finished.isBefore(cutoff);
    });
  }

  private void run(Job job, Plan plan) {
    TailConsumer tail = null;
    try {
      KafkaGateway gateway = access.gateway(job.clusterId);
      tail = gateway.openTail();
      job.tail = tail;
      copy(job, plan, gateway, tail);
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
      job.done.countDown();
    }
  }

  private void copy(Job job, Plan plan, KafkaGateway gateway, TailConsumer tail) throws Exception {
    Consumer<byte[], byte[]> consumer = tail.consumer();
    Map<TopicPartition, Long> ends = new LinkedHashMap<>();
    plan.ranges.forEach((tp, range) -> {
      if (range[1] > range[0]) {
        ends.put(tp, range[1]);
      }
    });
    consumer.assign(ends.keySet());
    ends.keySet().forEach(tp -> consumer.seek(tp, plan.ranges.get(tp)[0]));

    AtomicReference<Exception> writeFailure = new AtomicReference<>();
    Producer<byte[], byte[]> producer = new KafkaProducer<>(producerConfig(gateway, job));
    boolean drain = false;
    try {
      Set<TopicPartition> remaining = new HashSet<>(ends.keySet());
      long sent = 0;
      long started = System.nanoTime();
      long nextCheck = System.currentTimeMillis() + CHECK_EVERY_MS;
      while (!remaining.isEmpty() && !job.cancelRequested && writeFailure.get() == null) {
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
            producer.send(new ProducerRecord<>(job.target, r.partition(), r.timestamp() < 0 ? null : r.timestamp(),
                r.key(), r.value(), r.headers()), (metadata, e) -> {
                  if (e == null) {
                    job.copied.incrementAndGet();
                  } else {
                    writeFailure.compareAndSet(null, e);
                  }
                });
            sent++;
          }
        }
        for (TopicPartition tp : List.copyOf(remaining)) {
          if (consumer.position(tp) >= ends.get(tp)) {
            remaining.remove(tp);
            consumer.pause(List.of(tp));
          }
        }
        pace(job, sent, started);
        if (System.currentTimeMillis() >= nextCheck) {
          String gone = missingTopic(job);
          if (gone != null) {
            job.finish(TopicCopy.FAILED, deleted(job, gone));
            return;
          }
          nextCheck = System.currentTimeMillis() + CHECK_EVERY_MS;
        }
      }
      if (tail.isClosed() && !job.cancelRequested) {
        job.finish(TopicCopy.FAILED, connectionClosed(job));
        return;
      }
      drain = true;
      if (job.cancelRequested) {
        producer.close(DRAIN);
        job.finish(TopicCopy.CANCELLED, null);
        log.info("copy {} cancelled after {} messages", job.id, job.copied.get());
        return;
      }
      producer.flush();
      Exception failed = writeFailure.get();
      if (failed != null) {
        throw failed;
      }
      job.complete();
      log.info("copy {} completed: {} messages", job.id, job.copied.get());
    } finally {
      producer.close(drain ? DRAIN : Duration.ZERO);
    }
  }

  /** Holds a copy back to the configured pace, waking early for a cancel. */
  private void pace(Job job, long sent, long started) throws InterruptedException {
    if (maxRecordsPerSecond <= 0) {
      return;
    }
    long due = started + TimeUnit.SECONDS.toNanos(sent) / maxRecordsPerSecond;
    while (!job.cancelRequested && System.nanoTime() < due) {
      Thread.sleep(Math.min(50, Math.max(1, TimeUnit.NANOSECONDS.toMillis(due - System.nanoTime()))));
    }
  }

  private static Map<String, Object> producerConfig(KafkaGateway gateway, Job job) {
    Map<String, Object> config = ClientConfigs.producer(gateway.settings(), "nerio-copy-" + shortId(job.id));
    // The cluster producer's settings (all in-sync replicas, idempotent), with large batches for a bulk copy and
    // bounded waits so that a deleted target ends the copy instead of hanging it.
    config.put(ProducerConfig.LINGER_MS_CONFIG, 20);
    config.put(ProducerConfig.BATCH_SIZE_CONFIG, 1024 * 1024);
    config.put(ProducerConfig.MAX_BLOCK_MS_CONFIG, 15_000);
    config.put(ProducerConfig.REQUEST_TIMEOUT_MS_CONFIG, 30_000);
    config.put(ProducerConfig.DELIVERY_TIMEOUT_MS_CONFIG, 60_000);
    return config;
  }

  /** The topic of the copy that no longer exists (the target first), or null when both do; one request for both. */
  private String missingTopic(Job job) {
    List<String> topics = List.of(job.target, job.source);
    return access.admin(job.clusterId, TopicService.LIMIT, admin -> {
      Map<String, KafkaFuture<TopicDescription>> described = admin.describeTopics(topics,
          new DescribeTopicsOptions().timeoutMs(TopicService.CALL_MS)).topicNameValues();
      for (String topic : topics) {
        try {
          described.get(topic).get();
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
    if (e instanceof ApiException api && api.status() == 404) {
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
    KafkaErrors.Problem problem = KafkaErrors.classify(e, "“" + job.target + "”", TopicService.LIMIT);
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

  private record Plan(Map<TopicPartition, long[]> ranges, int sourcePartitions, int targetPartitions) {
    long total() {
      return ranges.values().stream().mapToLong(r -> Math.max(0, r[1] - r[0])).sum();
    }
  }

  /** One copy. Once it has left RUNNING it never changes again. */
  private static final class Job {
    final String id;
    final String clusterId;
    final String source;
    final String target;
    final long sequence;
    final Instant startedAt = Instant.now();
    final AtomicLong copied = new AtomicLong();
    final CountDownLatch done = new CountDownLatch(1);
    volatile boolean cancelRequested;
    volatile TailConsumer tail;
    private long total;
    private String state = TopicCopy.RUNNING;
    private String error;
    private Instant finishedAt;
    private long finalCopied;

    Job(String id, String clusterId, String source, String target, long sequence, long total) {
      this.id = id;
      this.clusterId = clusterId;
      this.source = source;
      this.target = target;
      this.sequence = sequence;
      this.total = total;
    }

    synchronized String state() {
      return state;
    }

    synchronized Instant finishedAt() {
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

    /** The end offsets were an upper bound (transaction markers, compaction): the total is what was copied. */
    synchronized void complete() {
      if (finish(TopicCopy.COMPLETED, null)) {
        total = finalCopied;
      }
    }

    synchronized TopicCopy snapshot() {
      long done = state.equals(TopicCopy.RUNNING) ? copied.get() : finalCopied;
      double progress = state.equals(TopicCopy.COMPLETED) ? 1.0 : total == 0 ? 0.0 : Math.min(1.0, (double) done / total);
      return new TopicCopy(id, state, source, target, done, total, progress, error, startedAt, finishedAt);
    }
  }
}
