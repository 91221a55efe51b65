package io.nerio.agent.message;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.core.Deadline;
import io.nerio.agent.core.EventChannel;
import io.nerio.agent.core.Json;
import io.nerio.agent.core.Problem;
import io.nerio.agent.kafka.ClusterAccess;
import io.nerio.agent.kafka.TailConsumer;
import io.nerio.agent.kafka.TopicLookup;
import io.nerio.agent.kafka.TopicNames;
import io.nerio.agent.message.BrowseQuery.Position;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.function.BooleanSupplier;
import java.util.function.Function;
import java.util.function.Predicate;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.common.KafkaException;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.utils.Utils;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * Finding records: a scan of fixed offset ranges through the one read path (decode, filter, sink), its matches
 * sent as events with progress ({@link #search}) or written as a file ({@link #export}).
 */
public final class SearchService {
  private static final Logger log = LoggerFactory.getLogger(SearchService.class);
  private static final ObjectMapper JSON = Json.mapper();
  private static final java.time.Duration LOOKUP_TIME = java.time.Duration.ofSeconds(8);
  /** How often a search reports progress. */
  static final long PROGRESS_NANOS = 250_000_000L;
  /**
   * How often a search writes an empty comment: a client that left is noticed only when a write fails, and the
   * first write after it left still succeeds.
   */
  private static final long PROBE_NANOS = 40_000_000L;
  /** How long a scan may read nothing before it looks whether its topic is still there. */
  private static final long QUIET_CHECK_NANOS = 2_000_000_000L;

  /** Where an export writes: the answer's body, opened with its type and file name. */
  @FunctionalInterface
  public interface Attachment {
    OutputStream open(String contentType, String fileName) throws IOException;
  }

  public enum Format { NDJSON, CSV }

  private final ClusterAccess access;
  private final Function<String, RecordDecoder> decoders;

  public SearchService(ClusterAccess access) {
    this(access, clusterId -> RecordDecoder.TEXT);
  }

  public SearchService(ClusterAccess access, Function<String, RecordDecoder> decoders) {
    this.access = access;
    this.decoders = decoders;
  }

  /** The offset ranges to read and the partition a key search chose (null when none was chosen). */
  private record Plan(List<RecordScan.Range> ranges, Integer keyPartition) {}

  /** Streams matches, progress and the end; everything the query gets wrong is answered before the stream opens. */
  public void search(String clusterId, String topic, SearchQuery query, EventChannel stream) throws IOException {
    TopicNames.check(topic);
    Matcher matcher = new Matcher(query);
    Plan plan = plan(clusterId, topic, query);
    EventSink sink = new EventSink(stream, JSON, "match");
    Progress progress = new Progress(stream, plan.keyPartition(), matcher);
    RecordScan.End end;
    try (TailConsumer tail = access.gateway(clusterId).openScan()) {
      RecordScan scan = new RecordScan(tail.consumer(), topic, plan.ranges(),
          query.direction() == SearchQuery.Direction.BACKWARD, new RecordFlow(decoders.apply(clusterId), matcher, sink),
          matcher.key(), query.limit(), query.maxScanned(), () -> tail.isClosed() || !stream.isOpen(),
          new Watch(clusterId, topic, progress));
      try {
        end = scan.run();
      } catch (IOException gone) {
        log.info("search of topic {} stopped after {} records: the client left", topic, scan.scanned());
        return;
      } catch (Problem | KafkaException failure) {
        Problem problem = failure instanceof Problem p ? p : gone(clusterId, topic, failure);
        stream.send(null, "error", JSON.writeValueAsString(Map.of("message", problem.sentence(),
            "error", problem.reason())));
        return;
      }
      if (end == RecordScan.End.CANCELLED && !stream.isOpen()) {
        log.info("search of topic {} stopped after {} records: the client left", topic, scan.scanned());
        return;
      }
      progress.send(scan);
      stream.send(null, "done", JSON.writeValueAsString(Map.of("reason", end.name())));
      log.info("search of topic {} ended ({}) after {} records, {} matches", topic, end, scan.scanned(), scan.matched());
    }
  }

  /** Writes every match to the attachment as it is read: memory stays flat whatever the size. */
  public void export(String clusterId, String topic, SearchQuery query, Format format, Attachment attachment,
      BooleanSupplier open) throws IOException {
    TopicNames.check(topic);
    Matcher matcher = new Matcher(query);
    Plan plan = plan(clusterId, topic, query);
    String extension = format.name().toLowerCase(Locale.ROOT);
    String type = format == Format.CSV ? "text/csv; charset=utf-8" : "application/x-ndjson";
    try (TailConsumer tail = access.gateway(clusterId).openScan();
        FileSink sink = FileSink.of(format, attachment.open(type, topic + "." + extension))) {
      RecordScan scan = new RecordScan(tail.consumer(), topic, plan.ranges(),
          query.direction() == SearchQuery.Direction.BACKWARD, new RecordFlow(decoders.apply(clusterId), matcher, sink),
          matcher.key(), null, query.maxScanned(), () -> tail.isClosed() || !open.getAsBoolean(),
          new Watch(clusterId, topic, null));
      RecordScan.End end;
      try {
        end = scan.run();
      } catch (KafkaException failure) {
        throw gone(clusterId, topic, failure);
      }
      log.info("export of topic {} ended ({}) after {} records, {} written", topic, end, scan.scanned(), scan.matched());
    }
  }

  /**
   * A scan of the query's matches on the consumer given, each handed on as read from Kafka, never from its text:
   * for the readers that write records again. It watches its topic as a search does.
   */
  RecordScan matches(String clusterId, String topic, SearchQuery query, Consumer<byte[], byte[]> consumer,
      RecordFlow.RawSink sink, BooleanSupplier stopped) {
    TopicNames.check(topic);
    Matcher matcher = new Matcher(query);
    Plan plan = plan(clusterId, topic, query);
    return new RecordScan(consumer, topic, plan.ranges(), query.direction() == SearchQuery.Direction.BACKWARD,
        RecordFlow.raw(matcher, sink), matcher.key(),
        query.limit(), query.maxScanned(), stopped, new Watch(clusterId, topic, null));
  }

  /** A forward scan of fixed ranges, handing on as read the records {@code wanted} keeps; watched the same way. */
  RecordScan ranges(String clusterId, String topic, List<RecordScan.Range> ranges,
      Predicate<ConsumerRecord<byte[], byte[]>> wanted, Consumer<byte[], byte[]> consumer, RecordFlow.RawSink sink,
      BooleanSupplier stopped) {
    return new RecordScan(consumer, topic, ranges, false, RecordFlow.raw(record -> true, sink), wanted, null, null,
        stopped, new Watch(clusterId, topic, null));
  }

  /** A failed read explained: the topic is gone (404), or the client's own failure. */
  Problem gone(String clusterId, String topic, RuntimeException failure) {
    try {
      partitions(clusterId, topic);
    } catch (Problem notThere) {
      return notThere;
    }
    return new Problem(502, "Reading topic “" + topic + "” failed: " + failure.getMessage(), "Read failed", failure);
  }

  private TopicDescription partitions(String clusterId, String topic) {
    return access.admin(clusterId, LOOKUP_TIME, admin -> MessageService.describe(admin, topic, new Deadline(LOOKUP_TIME)));
  }

  /** The partitions to read and each one's offset range, from the offsets as they are now. */
  private Plan plan(String clusterId, String topic, SearchQuery query) {
    return access.admin(clusterId, LOOKUP_TIME, admin -> {
      Deadline deadline = new Deadline(LOOKUP_TIME);
      TopicDescription description = MessageService.describe(admin, topic, deadline);
      int count = description.partitions().size();
      Integer keyPartition = null;
      List<TopicPartition> partitions = new ArrayList<>();
      if (query.partition() != null) {
        TopicLookup.requirePartition(topic, query.partition(), count);
        partitions.add(new TopicPartition(topic, query.partition()));
      } else if (query.key() != null && !query.allPartitions()) {
        // Where Kafka's default partitioner puts the key.
        keyPartition = Utils.toPositive(Utils.murmur2(query.key())) % count;
        partitions.add(new TopicPartition(topic, keyPartition));
      } else {
        partitions.addAll(TopicLookup.partitions(description));
      }
      TopicLookup.Pending fromTime = query.from() == Position.TIMESTAMP
          ? TopicLookup.offsets(admin, partitions, OffsetSpec.forTimestamp(query.timestamp()), deadline) : null;
      // The first record after the bound ends the range, so a record at the bound itself is in it.
      TopicLookup.Pending toTime = query.to() == null || query.to() == Long.MAX_VALUE ? null
          : TopicLookup.offsets(admin, partitions, OffsetSpec.forTimestamp(query.to() + 1), deadline);
      Map<TopicPartition, TopicLookup.OffsetRange> offsets = TopicLookup.ranges(admin, partitions, deadline);
      Map<TopicPartition, Long> from = fromTime == null ? Map.of() : fromTime.get();
      Map<TopicPartition, Long> to = toTime == null ? Map.of() : toTime.get();
      List<RecordScan.Range> ranges = new ArrayList<>();
      for (TopicPartition tp : partitions) {
        TopicLookup.OffsetRange range = offsets.get(tp);
        if (!range.known()) {
          throw new Problem(503, "Partition " + tp.partition() + " of “" + topic + "” has no leader just now, so its"
              + " records cannot be searched. Search again once the cluster has recovered.", "Partition offline");
        }
        long end = Math.min(range.end(), to.getOrDefault(tp, range.end()));
        long start = switch (query.from()) {
          case EARLIEST, LATEST -> range.begin();
          case OFFSET -> Math.max(range.begin(), query.offset());
          case TIMESTAMP -> from.get(tp) == null ? end : Math.max(range.begin(), from.get(tp));
        };
        ranges.add(new RecordScan.Range(tp.partition(), Math.min(start, end), end));
      }
      return new Plan(ranges, keyPartition);
    });
  }

  /**
   * The query's conditions on a record's bytes, cheapest first, and the count of records its filter could not
   * evaluate. The key is compared by the scan itself ({@link #key}), before the rest.
   */
  private static final class Matcher implements Predicate<ConsumerRecord<byte[], byte[]>> {
    private final byte[] key;
    private final String text;
    /** The text in lower case as ASCII bytes; null when it has other characters, which ASCII text never holds. */
    private final byte[] asciiText;
    private final RecordFilter filter;
    private long skipped;

    Matcher(SearchQuery query) {
      this.key = query.key();
      this.text = query.text() == null ? null : query.text().toLowerCase(Locale.ROOT);
      this.asciiText = text == null || !Encoding.isAscii(text.getBytes(StandardCharsets.UTF_8)) ? null
          : text.getBytes(StandardCharsets.US_ASCII);
      this.filter = query.filter() == null ? null : RecordFilter.compile(query.filter());
    }

    /** The key compared as bytes, before anything else; null when the query names no key. */
    Predicate<ConsumerRecord<byte[], byte[]>> key() {
      return key == null ? null : record -> Arrays.equals(key, record.key());
    }

    @Override
    public boolean test(ConsumerRecord<byte[], byte[]> record) {
      if (text != null && !contains(record.key()) && !contains(record.value())) {
        return false;
      }
      if (filter == null) {
        return true;
      }
      try {
        return filter.test(record);
      } catch (Exception | StackOverflowError e) {
        skipped++;
        return false;
      }
    }

    /**
     * Whether the text of the bytes, as a record shows it, holds the query's text in any case. ASCII bytes are
     * searched as they are; other text is lowered as a whole, since lowering a character can change its length
     * or make it ASCII (K, the Kelvin sign, becomes k).
     */
    private boolean contains(byte[] bytes) {
      if (bytes == null) {
        return false;
      }
      if (Encoding.isAscii(bytes)) {
        return asciiText != null && containsIgnoringAsciiCase(bytes, asciiText);
      }
      return Encoding.read(bytes).text().toLowerCase(Locale.ROOT).contains(text);
    }

    /** Whether ASCII {@code haystack} holds {@code needle} (lower case) with its letters in either case. */
    private static boolean containsIgnoringAsciiCase(byte[] haystack, byte[] needle) {
      outer:
      for (int i = 0, last = haystack.length - needle.length; i <= last; i++) {
        for (int j = 0; j < needle.length; j++) {
          byte b = haystack[i + j];
          if (b >= 'A' && b <= 'Z') {
            b += 'a' - 'A';
          }
          if (b != needle[j]) {
            continue outer;
          }
        }
        return true;
      }
      return false;
    }

    long skipped() {
      return skipped;
    }
  }

  /** The progress event: sent at most every 250 ms, and once at the end. */
  private static final class Progress {
    private final EventChannel stream;
    private final Integer keyPartition;
    private final Matcher matcher;
    private final long started = System.nanoTime();
    private long last = System.nanoTime();

    Progress(EventChannel stream, Integer keyPartition, Matcher matcher) {
      this.stream = stream;
      this.keyPartition = keyPartition;
      this.matcher = matcher;
    }

    void maybeSend(RecordScan scan) throws IOException {
      if (System.nanoTime() - last >= PROGRESS_NANOS) {
        send(scan);
      }
    }

    void send(RecordScan scan) throws IOException {
      last = System.nanoTime();
      double seconds = Math.max(1e-3, (last - started) / 1e9);
      List<SearchProgress.PartitionProgress> partitions = new ArrayList<>();
      scan.cursors().forEach((p, c) -> partitions.add(new SearchProgress.PartitionProgress(p, c.position, c.start, c.end)));
      stream.send(null, "progress", JSON.writeValueAsString(new SearchProgress(scan.scanned(), scan.matched(),
          matcher.skipped(), Math.round(scan.scanned() / seconds), partitions, keyPartition)));
    }
  }

  /** Between polls: progress, and a look at the topic when reads stay empty (a deleted topic gives nothing). */
  private final class Watch implements RecordScan.Listener {
    private final String clusterId;
    private final String topic;
    private final Progress progress;
    private long quietSince = -1;
    private long probed = System.nanoTime();

    Watch(String clusterId, String topic, Progress progress) {
      this.clusterId = clusterId;
      this.topic = topic;
      this.progress = progress;
    }

    @Override
    public void polled(RecordScan scan, boolean empty) throws IOException {
      long now = System.nanoTime();
      if (progress != null) {
        progress.maybeSend(scan);
        if (now - probed >= PROBE_NANOS) {
          probed = now;
          progress.stream.comment("");
        }
      }
      if (!empty) {
        quietSince = -1;
      } else if (quietSince < 0) {
        quietSince = now;
      } else if (now - quietSince >= QUIET_CHECK_NANOS) {
        quietSince = now;
        partitions(clusterId, topic); // throws the 404 once the topic is gone
      }
    }
  }
}
