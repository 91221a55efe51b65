package io.nerio.agent.message;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.core.DaemonThreads;
import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Pace;
import io.nerio.agent.core.Page;
import io.nerio.agent.core.PageRequest;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.BulkWriter;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.KafkaGateway;
import io.nerio.agent.kafka.TailConsumer;
import io.nerio.agent.kafka.TopicLookup;
import io.nerio.agent.kafka.TopicNames;
import io.nerio.agent.store.BackgroundJobs;
import java.io.IOException;
import java.nio.file.Path;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.UUID;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.BooleanSupplier;
import org.apache.kafka.clients.admin.ListTopicsOptions;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.KafkaException;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.header.Header;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * Background jobs that send records of a topic again: chosen by list or by query, to one topic or, for a redrive,
 * each to the topic its header names. The bytes are read from Kafka (never from any text of the console) and
 * written unchanged but for the header edits. Like the topic copies, each job writes with an idempotent,
 * all-replicas producer of its own, so that a failing job neither spoils nor delays the producer the message
 * endpoints share, and reads with a consumer the gateway owns, so that editing or deleting the cluster ends it.
 * Jobs are saved in the data folder; one that was running when the agent stopped is shown as failed.
 */
public final class RecordJobs {
  private static final Logger log = LoggerFactory.getLogger(RecordJobs.class);
  /** Ended jobs stay listed this long, as the topic copies do. */
  static final Duration KEEP = Duration.ofHours(1);
  static final String FILE_NAME = "record-jobs.json";
  /** The longest a dry run reads (it then answers what it found so far): well within the HTTP idle time-out. */
  static final Duration DRY_RUN_TIME = Duration.ofSeconds(20);
  /** Listed offsets closer than this are read in one go rather than seeked to one by one. */
  private static final long GAP = 1_000;
  private static final Duration REQUEST_TIME = Duration.ofSeconds(15);
  private static final Duration LIMIT = Duration.ofSeconds(20);
  /** Bounded wait for the job's thread on cancel (the writer bounds the wait for records in flight). */
  private static final long CANCEL_WAIT_MS = 10_000;
  private static final long SAVE_EVERY_NANOS = TimeUnit.SECONDS.toNanos(2);

  /** A job as saved: its cluster, its place in the order of jobs, and how it stood. */
  record Saved(String clusterId, long sequence, RecordJob job) {}

  private final ClusterAccess access;
  private final SearchService search;
  private final Pace pace;
  private final BackgroundJobs<Job, Saved> jobs;
  private final ExecutorService runner = Executors.newCachedThreadPool(new DaemonThreads("record-job-"));

  /** {@code pace}: the pace limit of every job. */
  public RecordJobs(ClusterAccess access, SearchService search, Pace pace, Path dataDir, ObjectMapper json) {
    this.access = access;
    this.pace = pace;
    this.search = search;
    this.jobs = new BackgroundJobs<>(dataDir, FILE_NAME, "jobs", Saved.class, json, Job::restore, Job::saved, KEEP);
  }

  /** Starts sending; the job as it stands at once (RUNNING, or ended already when there was nothing to do). */
  public RecordJob start(String clusterId, RepublishOrder order) {
    jobs.prune();
    Destinations destinations = destinations(clusterId, order);
    Job job = new Job(UUID.randomUUID().toString(), clusterId, jobs.nextSequence(), order, Instant.now());
    jobs.put(job);
    jobs.save();
    log.info("record job {}: {} → {} ({})", job.id, order.source(),
        order.target() != null ? order.target() : "the topics named by header " + order.targetHeader(),
        order.query() != null ? "by query" : order.listed() + " records listed");
    runner.execute(() -> run(job, order, destinations));
    return job.snapshot();
  }

  /** Where a redrive would send each record, read without writing, within {@link #DRY_RUN_TIME}. */
  public RedrivePreview preview(String clusterId, RepublishOrder order) throws IOException {
    Destinations destinations = destinations(clusterId, order);
    RecordTally tally = new RecordTally();
    long until = System.nanoTime() + DRY_RUN_TIME.toNanos();
    Read read;
    try (TailConsumer tail = access.gateway(clusterId).openTail()) {
      read = read(clusterId, order, tail.consumer(), record -> {
        String topic = destinations.route(record, tally);
        if (topic != null) {
          tally.routed(topic);
        }
      }, tally, () -> tail.isClosed() || System.nanoTime() > until);
    } catch (KafkaException e) {
      throw search.gone(clusterId, order.source(), e);
    }
    return new RedrivePreview(tally.targets(), tally.missingTopics(), tally.missingTopicTotal(), tally.noHeaders(),
        tally.noHeaderTotal(), tally.failures(), read.scanned(), read.records(),
        read.end() == RecordScan.End.CANCELLED ? "TIME_LIMIT" : read.end().name());
  }

  public RecordJob get(String clusterId, String id) {
    return require(clusterId, id).snapshot();
  }

  /** The cluster's jobs, the most recently started first; {@code search} matches the source or target topic. */
  public Page<RecordJob> list(String clusterId, PageRequest page) {
    String search = page.search() == null ? null : page.search().toLowerCase(Locale.ROOT);
    return Page.of(jobs.newestFirst(clusterId)
        .map(Job::snapshot)
        .filter(job -> search == null || contains(job.source(), search) || contains(job.target(), search))
        .toList(), page);
  }

  private static boolean contains(String text, String search) {
    return text != null && text.toLowerCase(Locale.ROOT).contains(search);
  }

  /** Stops a running job and answers once it has stopped; records already written stay written. */
  public RecordJob cancel(String clusterId, String id) throws InterruptedException {
    Job job = require(clusterId, id);
    if (!job.state().equals(RecordJob.RUNNING)) {
      return job.snapshot();
    }
    if (!job.stop(CANCEL_WAIT_MS)) {
      // still draining: it is cancelled all the same, and nothing it does later changes the record
      job.finish(RecordJob.CANCELLED, null, job.listed);
      jobs.save();
    }
    return job.snapshot();
  }

  private Job require(String clusterId, String id) {
    Job job = jobs.find(clusterId, id);
    if (job == null) {
      throw Problem.notFound("There is no job with the id “" + id + "”; jobs are kept for an hour after they end.");
    }
    return job;
  }

  /** Checks both ends before a job starts: the source exists, and so does the target, which is no internal topic. */
  private Destinations destinations(String clusterId, RepublishOrder order) {
    return access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(REQUEST_TIME);
      MessageService.describe(admin, order.source(), deadline);
      String target = order.target();
      if (target == null) {
        Set<String> topics = new HashSet<>(deadline.await(admin.listTopics(deadline.limit(new ListTopicsOptions()))
            .names()));
        topics.removeIf(TopicNames::isReserved);
        return new Destinations(clusterId, null, order.targetHeader(), topics, Map.of());
      }
      if (TopicNames.isReserved(target)) {
        throw TopicNames.internal(target, "send records to it");
      }
      TopicDescription to = TopicLookup.describe(admin, target, deadline, () -> Problem.notFound("The target topic “"
          + target + "” does not exist. Create it first, or choose another topic."));
      if (to.isInternal()) {
        throw TopicNames.internal(target, "send records to it");
      }
      return new Destinations(clusterId, target, null, Set.of(target), Map.of(target, to.partitions().size()));
    });
  }

  /** How a read ended: the records it read, and those of the selection among them. */
  private record Read(RecordScan.End end, long scanned, long records) {}

  /** Reads the order's records, each handed to the sink as read from Kafka; a listed record not there is a failure. */
  private Read read(String clusterId, RepublishOrder order, Consumer<byte[], byte[]> consumer, RecordFlow.RawSink sink,
      RecordTally tally, BooleanSupplier stopped) throws IOException {
    if (order.query() != null) {
      RecordScan scan = search.matches(clusterId, order.source(), order.query(), consumer, sink, stopped);
      RecordScan.End end = scan.run();
      return new Read(end, scan.scanned(), scan.matched());
    }
    Map<Integer, TreeSet<Long>> wanted = new HashMap<>();
    order.records().forEach((partition, offsets) -> wanted.put(partition, new TreeSet<>(offsets)));
    long outside = wanted.values().stream().mapToLong(Set::size).sum();
    List<List<RecordScan.Range>> rounds = rounds(clusterId, order.source(), wanted, tally);
    outside -= wanted.values().stream().mapToLong(Set::size).sum();
    RecordScan.End end = RecordScan.End.END_OF_RANGE;
    long scanned = 0;
    long found = 0;
    for (List<RecordScan.Range> round : rounds) {
      RecordScan scan = search.ranges(clusterId, order.source(), round, record -> {
        TreeSet<Long> offsets = wanted.get(record.partition());
        return offsets != null && offsets.remove(record.offset());
      }, consumer, sink, stopped);
      end = scan.run();
      scanned += scan.scanned();
      found += scan.matched();
      if (end == RecordScan.End.CANCELLED) {
        return new Read(end, scanned, found + outside);
      }
    }
    // Inside the partition's range but never read: compacted away, or the offset of a transaction marker.
    wanted.forEach((partition, offsets) -> offsets.forEach(offset -> tally.failed(partition, offset,
        "Partition " + partition + " of “" + order.source() + "” has no record at offset " + offset + " (compaction"
            + " removed it, or the offset holds a transaction marker).")));
    return new Read(end, scanned, found + outside + wanted.values().stream().mapToLong(Set::size).sum());
  }

  /**
   * The listed offsets as ranges to read: each partition's offsets that lie close together make one range, and each
   * round reads one range of every partition at once. Offsets outside their partition fail here and leave the list.
   */
  private List<List<RecordScan.Range>> rounds(String clusterId, String topic, Map<Integer, TreeSet<Long>> wanted,
      RecordTally tally) {
    Map<TopicPartition, TopicLookup.OffsetRange> offsets = access.admin(clusterId, LIMIT, admin -> {
      Deadline deadline = new Deadline(REQUEST_TIME);
      TopicDescription description = MessageService.describe(admin, topic, deadline);
      List<TopicPartition> partitions = new ArrayList<>();
      for (int p : wanted.keySet()) {
        if (p < description.partitions().size()) {
          partitions.add(new TopicPartition(topic, p));
        }
      }
      return TopicLookup.ranges(admin, partitions, deadline);
    });
    List<List<RecordScan.Range>> rounds = new ArrayList<>();
    for (Map.Entry<Integer, TreeSet<Long>> entry : wanted.entrySet()) {
      int partition = entry.getKey();
      TreeSet<Long> listed = entry.getValue();
      TopicLookup.OffsetRange range = offsets.get(new TopicPartition(topic, partition));
      if (range == null) {
        listed.forEach(offset -> tally.failed(partition, offset, "“" + topic + "” has no partition " + partition + "."));
        listed.clear();
        continue;
      }
      if (!range.known()) {
        throw new Problem(503, "Partition " + partition + " of “" + topic + "” has no leader just now, so its records"
            + " cannot be read. Send them again once the cluster has recovered.", "Partition offline");
      }
      for (long offset : List.copyOf(listed)) {
        if (offset < range.begin()) {
          tally.failed(partition, offset, "The record at offset " + offset + " of partition " + partition + " no longer"
              + " exists: the partition now begins at offset " + range.begin() + ".");
          listed.remove(offset);
        } else if (offset >= range.end()) {
          tally.failed(partition, offset, "Partition " + partition + " of “" + topic + "” has no record at offset "
              + offset + ": it ends at offset " + range.end() + ".");
          listed.remove(offset);
        }
      }
      int round = 0;
      Long first = null;
      long last = -1;
      for (long offset : listed) {
        if (first != null && offset - last > GAP) {
          roundAt(rounds, round++).add(new RecordScan.Range(partition, first, last + 1));
          first = null;
        }
        if (first == null) {
          first = offset;
        }
        last = offset;
      }
      if (first != null) {
        roundAt(rounds, round).add(new RecordScan.Range(partition, first, last + 1));
      }
    }
    return rounds;
  }

  private static List<RecordScan.Range> roundAt(List<List<RecordScan.Range>> rounds, int round) {
    while (rounds.size() <= round) {
      rounds.add(new ArrayList<>());
    }
    return rounds.get(round);
  }

  private void run(Job job, RepublishOrder order, Destinations destinations) {
    TailConsumer tail = null;
    try {
      KafkaGateway gateway = access.gateway(job.clusterId);
      tail = gateway.openTail();
      job.tail = tail;
      send(job, order, destinations, gateway, tail);
    } catch (Exception | LinkageError e) {
      if (job.cancelRequested) {
        // the wake-up that asked it to stop can surface in any consumer call, not only in a poll
        job.finish(RecordJob.CANCELLED, null, job.listed);
      } else if (tail != null && tail.isClosed()) {
        job.finish(RecordJob.FAILED, connectionClosed(job), job.listed);
      } else {
        job.finish(RecordJob.FAILED, failure(job, e), job.listed);
      }
    } finally {
      job.tail = null;
      if (tail != null) {
        tail.close();
      }
      jobs.save();
      job.done.countDown();
      log.info("record job {} ended: {}", job.id, job.snapshot());
    }
  }

  /**
   * Reads and writes until the selection is done or the job must end. {@code sent} counts acknowledged writes, and
   * the job's end is recorded only once its producer has closed, so no acknowledgement arrives after it is final.
   */
  private void send(Job job, RepublishOrder order, Destinations destinations, KafkaGateway gateway, TailConsumer tail)
      throws Exception {
    BulkWriter writer = new BulkWriter(gateway.settings(), "nerio-republish-" + job.id.substring(0, 8));
    String[] outcome = null; // state and reason, recorded once the producer has closed
    Read read = null;
    try {
      long started = System.nanoTime();
      long[] nextSave = {started + SAVE_EVERY_NANOS};
      long[] handed = {0};
      read = read(job.clusterId, order, tail.consumer(), record -> {
        if (job.cancelRequested) {
          return; // the rest of the poll stays unsent
        }
        String topic = destinations.route(record, job.tally);
        if (topic == null) {
          return;
        }
        Integer partition = null;
        if (order.keepPartition()) {
          int count = destinations.partitions(topic);
          if (record.partition() >= count) {
            job.tally.failed(record.partition(), record.offset(), "“" + topic + "” has " + count + " partition"
                + (count == 1 ? "" : "s") + ", so the record cannot keep its partition " + record.partition() + ".");
            return;
          }
          partition = record.partition();
        }
        Long timestamp = order.keepTimestamp() && record.timestamp() >= 0 ? record.timestamp() : null;
        int from = record.partition();
        long offset = record.offset();
        writer.send(new ProducerRecord<>(topic, partition, timestamp, record.key(), record.value(),
            order.headers(record.headers())), job.sent::incrementAndGet,
            e -> job.tally.failed(from, offset, "“" + topic + "” refused the record: " + e.getMessage()));
        try {
          pace.await(++handed[0], started, () -> job.cancelRequested);
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
          throw new IOException("interrupted", e);
        }
        if (System.nanoTime() >= nextSave[0]) {
          nextSave[0] = System.nanoTime() + SAVE_EVERY_NANOS;
          jobs.save();
        }
      }, job.tally, () -> job.cancelRequested || tail.isClosed() || writer.failed());
      if (!writer.failed() && job.cancelRequested) {
        outcome = new String[] {RecordJob.CANCELLED, null};
        return;
      }
      if (!writer.failed() && tail.isClosed()) {
        outcome = new String[] {RecordJob.FAILED, connectionClosed(job)};
        return;
      }
      writer.finish();
      outcome = new String[] {RecordJob.COMPLETED, null};
    } finally {
      writer.close();
      if (outcome != null) {
        Long total = job.listed != null || read == null ? job.listed : Long.valueOf(read.records());
        job.finish(outcome[0], outcome[1], outcome[0].equals(RecordJob.COMPLETED) ? total : job.listed);
      }
    }
  }

  private String failure(Job job, Throwable e) {
    if (e instanceof Problem problem) {
      return problem.sentence() + " " + sentSoFar(job);
    }
    String deleted = deletedTopic(job);
    if (deleted != null) {
      return "The topic “" + deleted + "” was deleted while the job ran; " + sentSoFar(job);
    }
    log.warn("record job {} failed", job.id, e);
    Problem problem = KafkaErrors.classify(e, "“" + (job.target != null ? job.target : job.source) + "”", LIMIT);
    String reason = problem != null ? problem.sentence() : "The job stopped because of an unexpected error; details are"
        + " in the agent log.";
    return reason + " " + sentSoFar(job);
  }

  /** The job's topic that no longer exists (the source first), or null when both do or the cluster cannot tell. */
  private String deletedTopic(Job job) {
    List<String> topics = job.target == null ? List.of(job.source) : List.of(job.source, job.target);
    try {
      return access.admin(job.clusterId, LIMIT, admin -> {
        Deadline deadline = new Deadline(REQUEST_TIME);
        for (String topic : topics) {
          try {
            TopicLookup.describe(admin, topic, deadline, () -> Problem.notFound(topic));
          } catch (Problem missing) {
            return topic;
          }
        }
        return null;
      });
    } catch (RuntimeException cannotTell) {
      return null;
    }
  }

  private static String connectionClosed(Job job) {
    return "The cluster's connection was edited or deleted while the job ran; " + sentSoFar(job)
        + " Send the rest again if you still need them.";
  }

  private static String sentSoFar(Job job) {
    long sent = job.sent.get();
    return sent == 1 ? "1 record had been sent." : String.format(Locale.ROOT, "%,d records had been sent.", sent);
  }

  /** Where each record goes: the one target, or the topic its header names (the last header of that name). */
  private final class Destinations {
    private final String clusterId;
    private final String target;
    private final String header;
    /** A redrive's topics when it began: a record naming another one is skipped. */
    private final Set<String> topics;
    private final Map<String, Integer> partitions;

    Destinations(String clusterId, String target, String header, Set<String> topics, Map<String, Integer> partitions) {
      this.clusterId = clusterId;
      this.target = target;
      this.header = header;
      this.topics = topics;
      this.partitions = new HashMap<>(partitions);
    }

    /** The record's topic, or null when it has none (noted in the tally). */
    String route(ConsumerRecord<byte[], byte[]> record, RecordTally tally) {
      if (target != null) {
        return target;
      }
      Header named = record.headers().lastHeader(header);
      if (named == null || named.value() == null) {
        tally.noHeader(record.partition(), record.offset());
        return null;
      }
      String topic = Encoding.read(named.value()).text();
      if (!topics.contains(topic)) {
        tally.missingTopic(record.partition(), record.offset(), topic);
        return null;
      }
      return topic;
    }

    /** A topic's partition count, asked once per topic. */
    int partitions(String topic) {
      return partitions.computeIfAbsent(topic, t -> access.admin(clusterId, LIMIT, admin ->
          TopicLookup.describe(admin, t, new Deadline(REQUEST_TIME), () -> Problem.notFound("The topic “" + t
              + "” was deleted while the job ran.")).partitions().size()));
    }
  }

  /** One job. Once it has left RUNNING it never changes again. */
  private static final class Job extends BackgroundJobs.Job {
    final String source;
    final String target;
    final String header;
    final Instant startedAt;
    /** The records listed; null for a query. */
    final Long listed;
    final RecordTally tally = new RecordTally();
    final AtomicLong sent = new AtomicLong();
    private RecordJob ended;

    Job(String id, String clusterId, long sequence, RepublishOrder order, Instant startedAt) {
      this(id, clusterId, sequence, order.source(), order.target(), order.targetHeader(), startedAt,
          order.records() == null ? null : (long) order.listed());
    }

    private Job(String id, String clusterId, long sequence, String source, String target, String header,
        Instant startedAt, Long listed) {
      super(id, clusterId, sequence);
      this.source = source;
      this.target = target;
      this.header = header;
      this.startedAt = startedAt;
      this.listed = listed;
    }

    /** A saved job; one that was running when the agent stopped has failed, and says how far it got. */
    static Job restore(Saved saved) {
      RecordJob j = saved.job();
      Job job = new Job(j.id(), saved.clusterId(), saved.sequence(), j.source(), j.target(), j.targetFromHeader(),
          j.startedAt(), j.total());
      job.done.countDown();
      job.ended = !j.state().equals(RecordJob.RUNNING) ? j : new RecordJob(j.id(), RecordJob.FAILED, j.source(),
          j.target(), j.targetFromHeader(), j.sent(), j.total(), j.failed(), j.skipped(),
          String.format(Locale.ROOT, "The agent stopped during the job: %,d records had been sent.", j.sent()),
          j.startedAt(), Instant.now(), j.failures(), j.missingTopic(), j.noHeader());
      return job;
    }

    @Override
    public Instant finishedAt() {
      return snapshot().finishedAt();
    }

    Saved saved() {
      return new Saved(clusterId, sequence, snapshot());
    }

    synchronized String state() {
      return ended == null ? RecordJob.RUNNING : ended.state();
    }

    synchronized RecordJob snapshot() {
      return ended != null ? ended : view(RecordJob.RUNNING, null, listed, null);
    }

    /** Leaves RUNNING once, with the counts as they are now; later calls change nothing. */
    synchronized boolean finish(String state, String error, Long total) {
      if (ended != null) {
        return false;
      }
      ended = view(state, error, total, Instant.now());
      return true;
    }

    private RecordJob view(String state, String error, Long total, Instant finishedAt) {
      return new RecordJob(id, state, source, target, header, sent.get(), total, tally.failed(), tally.skipped(), error,
          startedAt, finishedAt, tally.failures(), tally.missingTopics(), tally.noHeaders());
    }
  }
}
