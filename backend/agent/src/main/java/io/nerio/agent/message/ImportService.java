package io.nerio.agent.message;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClientConfigs;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.KafkaErrors;
import io.nerio.agent.kafka.TopicNames;
import java.io.IOException;
import java.io.InputStream;
import java.time.Duration;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;
import java.util.concurrent.atomic.LongAdder;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.Config;
import org.apache.kafka.clients.admin.DescribeConfigsOptions;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.producer.Callback;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.Producer;
import org.apache.kafka.clients.producer.ProducerConfig;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.clients.producer.RecordMetadata;
import org.apache.kafka.common.KafkaException;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.config.ConfigResource;
import org.apache.kafka.common.config.TopicConfig;
import org.apache.kafka.common.errors.AuthenticationException;
import org.apache.kafka.common.errors.AuthorizationException;
import org.apache.kafka.common.errors.InterruptException;
import org.apache.kafka.common.errors.OutOfOrderSequenceException;
import org.apache.kafka.common.errors.ProducerFencedException;
import org.apache.kafka.common.errors.RecordTooLargeException;
import org.apache.kafka.common.errors.TimeoutException;
import org.apache.kafka.common.errors.UnknownTopicIdException;
import org.apache.kafka.common.errors.UnknownTopicOrPartitionException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * Writes a file of records to a topic while it is uploaded: line by line from the request body, each record sent
 * as soon as its line is read, with a bounded number unacknowledged, so memory stays flat whatever the file's size.
 * The answer comes once every record sent is acknowledged or has failed, and counts only what Kafka acknowledged.
 * A bad line is one failure with its number; the import goes on with the next.
 *
 * <p>Each import writes with an idempotent, all-replica producer of its own, as a topic copy does: its batches are
 * large for a bulk load; its request size is the topic's own limit, so a record too large fails alone and at once,
 * never a whole batch at the broker; and an import that stalls (its topic deleted, a broker refusing) fills and
 * waits on its own buffer, never the one that single records share. Order within a partition follows the file.
 */
public final class ImportService {
  private static final Logger log = LoggerFactory.getLogger(ImportService.class);
  /** The longest line: the limit of any other request body. */
  static final int MAX_LINE_BYTES = 1024 * 1024;
  /** The failures an answer lists, the first by line number; {@code failed} counts them all. */
  static final int LISTED_FAILURES = 100;
  /** Records sent and not yet acknowledged; their bytes are bounded by the producer's buffer as well. */
  static final int IN_FLIGHT = 50_000;
  private static final Duration LOOKUP_TIME = Duration.ofSeconds(8);
  /** How long a line waits for room among the records in flight: past the producer's own delivery time-out. */
  private static final Duration ROOM_WAIT = Duration.ofMillis(ClientConfigs.BULK_DELIVERY_TIMEOUT_MS + 5_000);
  /** Once an import has to stop, how long the records in flight may still take. */
  private static final Duration DRAIN = Duration.ofSeconds(5);
  private static final int BATCH_BYTES = 512 * 1024;
  /** The lines handed to the sending thread at a time, and how many such batches may wait for it. */
  private static final int HANDOFF_RECORDS = 1000;
  private static final long HANDOFF_BYTES = 1024 * 1024;
  private static final int HANDOFFS_WAITING = 4;
  private static final AtomicLong IMPORTS = new AtomicLong();

  private final ClusterAccess access;

  public ImportService(ClusterAccess access) {
    this.access = access;
  }

  /** Records read together and sent together: a batch of lines, bounded in count and in bytes. */
  private static final class Handoff {
    @SuppressWarnings("unchecked")
    final ProducerRecord<byte[], byte[]>[] records = new ProducerRecord[HANDOFF_RECORDS];
    final long[] lines = new long[HANDOFF_RECORDS];
    int size;
    private long bytes;

    /** Adds a line's record; true once the batch is full. */
    boolean add(long line, ProducerRecord<byte[], byte[]> record, int lineBytes) {
      records[size] = record;
      lines[size++] = line;
      bytes += lineBytes;
      return size == HANDOFF_RECORDS || bytes >= HANDOFF_BYTES;
    }
  }

  /** What the import needs to know of its topic, read before the first line. */
  private record Shape(ImportLine.Target target, int maxRecordBytes) {}

  public ImportResult importRecords(String clusterId, String topic, ImportOptions options, InputStream body) {
    TopicNames.check(topic);
    if (TopicNames.isReserved(topic)) {
      throw internal(topic);
    }
    Shape shape = access.admin(clusterId, LOOKUP_TIME, admin -> shape(admin, topic));
    String subject = ClusterAccess.subject(access.name(clusterId));
    Producer<byte[], byte[]> producer;
    try {
      producer = new KafkaProducer<>(producerConfig(access.gateway(clusterId).settings(), shape.maxRecordBytes()));
    } catch (KafkaException e) {
      throw KafkaErrors.failure(e, subject, LOOKUP_TIME);
    }
    Run run = new Run(clusterId, producer, shape, options, subject);
    try {
      return run.read(body);
    } finally {
      Problem stopped = run.stop.get();
      log.info("import into {} {} after line {}: {} records written, {} lines failed", topic,
          stopped != null ? "stopped (" + stopped.reason() + ")" : run.clientLeft ? "cut off by its client" : "ended",
          run.lastLine, run.written.sum(), run.failed.get());
    }
  }

  private Shape shape(Admin admin, String topic) throws Exception {
    Deadline deadline = new Deadline(LOOKUP_TIME);
    ConfigResource resource = new ConfigResource(ConfigResource.Type.TOPIC, topic);
    KafkaFuture<Map<ConfigResource, Config>> configs =
        admin.describeConfigs(List.of(resource), deadline.limit(new DescribeConfigsOptions())).all();
    TopicDescription description = MessageService.describe(admin, topic, deadline);
    if (description.isInternal()) {
      throw internal(topic);
    }
    Config config = deadline.await(configs).get(resource);
    boolean compacted = config.get(TopicConfig.CLEANUP_POLICY_CONFIG).value().contains(TopicConfig.CLEANUP_POLICY_COMPACT);
    int maxBytes = Integer.parseInt(config.get(TopicConfig.MAX_MESSAGE_BYTES_CONFIG).value());
    return new Shape(new ImportLine.Target(topic, description.partitions().size(), compacted), maxBytes);
  }

  /**
   * A bulk job's producer (all in-sync replicas, idempotent, so at most 5 requests in flight and none written
   * twice), with requests no larger than the topic takes.
   */
  private static Map<String, Object> producerConfig(ConnectionSettings settings, int maxRecordBytes) {
    Map<String, Object> config = ClientConfigs.bulkProducer(settings, "nerio-import-" + IMPORTS.incrementAndGet());
    // Measured for imports: smaller batches and a shorter linger than a copy's keep both threads busy.
    config.put(ProducerConfig.LINGER_MS_CONFIG, 10);
    config.put(ProducerConfig.BATCH_SIZE_CONFIG, Math.min(BATCH_BYTES, maxRecordBytes));
    config.put(ProducerConfig.MAX_REQUEST_SIZE_CONFIG, maxRecordBytes);
    return config;
  }

  /** One import: its producer, its counts, and the first failure that ends it early. */
  private final class Run {
    final String clusterId;
    final Producer<byte[], byte[]> producer;
    final Shape shape;
    final ImportOptions options;
    final String subject;
    final Semaphore room = new Semaphore(IN_FLIGHT);
    /** Records answered whose place is not yet given back: places return in blocks, not one wake-up per record. */
    final AtomicInteger answered = new AtomicInteger();
    final ImportLine.Reader reader = new ImportLine.Reader();
    final LongAdder written = new LongAdder();
    final AtomicLong failed = new AtomicLong();
    /** The first failures by line number; guarded by itself. */
    final TreeMap<Long, String> failures = new TreeMap<>();
    /** Why the import stops before the end of the file: Kafka cannot take any more of it. */
    final AtomicReference<Problem> stop = new AtomicReference<>();
    volatile long lastLine;
    volatile boolean clientLeft;

    Run(String clusterId, Producer<byte[], byte[]> producer, Shape shape, ImportOptions options, String subject) {
      this.clusterId = clusterId;
      this.producer = producer;
      this.shape = shape;
      this.options = options;
      this.subject = subject;
    }

    ImportResult read(InputStream body) {
      LineReader lines = new LineReader(body, MAX_LINE_BYTES);
      ExecutorService sender = Executors.newSingleThreadExecutor(task -> {
        Thread thread = new Thread(task, "import-send");
        thread.setDaemon(true);
        return thread;
      });
      Deque<Future<?>> sending = new ArrayDeque<>();
      try {
        Handoff batch = new Handoff();
        try {
          while (stop.get() == null && lines.next()) {
            lastLine = lines.number();
            ProducerRecord<byte[], byte[]> record = parse(lines);
            if (record != null && batch.add(lines.number(), record, lines.length())) {
              handOff(sender, sending, batch);
              batch = new Handoff();
            }
          }
        } catch (IOException e) {
          // The client stopped sending: what was sent is still written, and nothing more is read.
          clientLeft = true;
        }
        handOff(sender, sending, batch);
        while (!sending.isEmpty()) {
          await(sending.poll());
        }
        if (stop.get() == null) {
          producer.flush(); // bounded by the delivery time-out of each record
        }
      } catch (InterruptException | InterruptedException e) {
        Thread.currentThread().interrupt();
        stop.compareAndSet(null, new Problem(503, "The agent is stopping.", "Stopping"));
      } finally {
        stopSending(sender);
        // Once every acknowledgement has come, or the wait for them is over: the counts are final after this.
        producer.close(DRAIN);
      }
      if (stop.get() != null) {
        throw stopped(stop.get());
      }
      if (clientLeft) {
        throw Problem.badRequest("The file ended before all of it arrived. Of its first " + lastLine + " lines, "
            + written.sum() + " records were written.");
      }
      List<ImportResult.Failure> listed = new ArrayList<>();
      synchronized (failures) {
        failures.forEach((line, message) -> listed.add(new ImportResult.Failure(line, message)));
      }
      return new ImportResult(written.sum(), failed.get(), listed);
    }

    /**
     * Reading and parsing the lines is half the work and sending the records the other half, so each has a thread:
     * the sender takes the batches in file order while the next are read. A few batches may wait, so that neither
     * thread stalls on the other's hiccups; past that the reader waits for the oldest.
     */
    private void handOff(ExecutorService sender, Deque<Future<?>> sending, Handoff batch) throws InterruptedException {
      while (sending.size() >= HANDOFFS_WAITING) {
        await(sending.poll());
      }
      if (batch.size > 0) {
        sending.add(sender.submit(() -> {
          send(batch);
          return null;
        }));
      }
    }

    private static void await(Future<?> sending) throws InterruptedException {
      try {
        sending.get();
      } catch (ExecutionException e) {
        if (e.getCause() instanceof InterruptedException) {
          throw new InterruptedException();
        }
        if (e.getCause() instanceof RuntimeException failure) {
          throw failure;
        }
        throw new IllegalStateException(e.getCause());
      }
    }

    /** Ends the sending thread before the producer closes: at once when the import stopped, else it is idle. */
    private static void stopSending(ExecutorService sender) {
      sender.shutdownNow();
      boolean interrupted = Thread.interrupted();
      try {
        sender.awaitTermination(DRAIN.toMillis(), TimeUnit.MILLISECONDS);
      } catch (InterruptedException e) {
        interrupted = true;
      }
      if (interrupted) {
        Thread.currentThread().interrupt();
      }
    }

    /** A line's record, or null when the line carries none or failed. */
    private ProducerRecord<byte[], byte[]> parse(LineReader lines) {
      long number = lines.number();
      if (lines.tooLong()) {
        fail(number, "The line is longer than the limit of " + MAX_LINE_BYTES / 1024 + " KiB, so it was skipped.");
        return null;
      }
      if (blank(lines)) {
        return null;
      }
      try {
        return options.plainValues()
            ? ImportLine.value(shape.target(), lines.bytes(), lines.offset(), lines.length())
            : reader.read(lines.bytes(), lines.offset(), lines.length(), lines.chunks(), lines.end()).record(shape.target(), options.keepPartition());
      } catch (Problem e) {
        fail(number, e.sentence());
        return null;
      }
    }

    /** On the sending thread: the batch's records once there is room for them all, until the import stops. */
    private void send(Handoff batch) throws InterruptedException {
      if (stop.get() != null) {
        return;
      }
      if (!room.tryAcquire(batch.size, ROOM_WAIT.toMillis(), TimeUnit.MILLISECONDS)) {
        stop.compareAndSet(null, new Problem(504, capital(subject) + " acknowledged none of the records in flight"
            + " within " + ROOM_WAIT.toSeconds() + " seconds.", "Timed out"));
        return;
      }
      for (int i = 0; i < batch.size; i++) {
        if (stop.get() != null) {
          room.release(batch.size - i); // never sent, so never answered
          return;
        }
        Sent sent = new Sent(batch.lines[i]);
        try {
          producer.send(batch.records[i], sent);
        } catch (RuntimeException e) {
          // Thrown rather than reported: the record was never taken.
          sent.onCompletion(null, e);
        }
      }
    }

    /** Empty lines carry no record; in a file of records, neither do lines of spaces. */
    private boolean blank(LineReader lines) {
      if (options.plainValues()) {
        return lines.length() == 0;
      }
      byte[] bytes = lines.bytes();
      for (int i = lines.offset(), end = i + lines.length(); i < end; i++) {
        if (bytes[i] != ' ' && bytes[i] != '\t') {
          return false;
        }
      }
      return true;
    }

    private void fail(long line, String message) {
      failed.incrementAndGet();
      synchronized (failures) {
        if (failures.size() < LISTED_FAILURES || line < failures.lastKey()) {
          failures.put(line, message);
          if (failures.size() > LISTED_FAILURES) {
            failures.pollLastEntry();
          }
        }
      }
    }

    /** Kafka's answer for one record: a refusal of that record, or a failure that no later record would escape. */
    private void refused(long line, Exception failure) {
      Throwable cause = KafkaErrors.unwrap(failure);
      if (cause instanceof RecordTooLargeException) {
        fail(line, "The record is too large for topic “" + shape.target().topic() + "”: its limit is "
            + shape.maxRecordBytes() + " bytes (max.message.bytes).");
      } else if (endsImport(cause)) {
        failed.incrementAndGet();
        if (stop.get() == null) {
          Problem problem = KafkaErrors.classify(cause, subject, Duration.ofMillis(ClientConfigs.BULK_MAX_BLOCK_MS));
          stop.compareAndSet(null, problem != null ? problem
              : new Problem(502, "Kafka reported an error for " + subject + ": " + cause.getMessage(), "Kafka error"));
        }
      } else {
        fail(line, "Kafka refused the record: " + cause.getMessage());
      }
    }

    /** The answer of an import that ended early: the cause, and what was written before it. */
    private Problem stopped(Problem cause) {
      Problem why = cause;
      if (cause.status() == 504) {
        // A topic deleted during the import shows only as records that time out: say so when it is gone.
        try {
          access.admin(clusterId, LOOKUP_TIME, admin -> MessageService.describe(admin, shape.target().topic(),
              new Deadline(LOOKUP_TIME)));
        } catch (Problem lookup) {
          if (lookup.status() == 404) {
            why = lookup;
          }
        }
      }
      return new Problem(why.status(), "The import stopped after line " + lastLine + " of the file. " + why.sentence()
          + " " + written.sum() + " records were written before it stopped.", why.reason(), cause);
    }

    /** One record answered: its place among those in flight is free once a block of them is. */
    private void answered() {
      if (answered.incrementAndGet() >= HANDOFF_RECORDS) {
        room.release(answered.getAndSet(0));
      }
    }

    /** Counts Kafka's answer for one record and frees its place among those in flight. */
    private final class Sent implements Callback {
      private final long line;

      Sent(long line) {
        this.line = line;
      }

      @Override
      public void onCompletion(RecordMetadata metadata, Exception failure) {
        answered();
        if (failure == null) {
          written.increment();
        } else {
          refused(line, failure);
        }
      }
    }
  }

  /** Failures of the connection, the rights or the topic, which every record after this one would meet as well. */
  private static boolean endsImport(Throwable cause) {
    return cause instanceof TimeoutException || cause instanceof AuthorizationException
        || cause instanceof AuthenticationException || cause instanceof UnknownTopicOrPartitionException
        || cause instanceof UnknownTopicIdException || cause instanceof ProducerFencedException
        || cause instanceof OutOfOrderSequenceException || cause instanceof IllegalStateException
        || cause instanceof InterruptException;
  }

  private static Problem internal(String topic) {
    return new Problem(403, "“" + topic + "” is one of Kafka's internal topics; Nerio does not import records into it.",
        "Internal topic");
  }

  private static String capital(String text) {
    return text.isEmpty() ? text : Character.toUpperCase(text.charAt(0)) + text.substring(1);
  }
}
