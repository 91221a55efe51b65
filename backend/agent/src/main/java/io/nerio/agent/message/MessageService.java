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
import io.nerio.agent.schema.SchemaCodec;
import io.nerio.agent.schema.SchemaFormat;
import io.nerio.agent.schema.SchemaRegistries;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;
import java.util.function.Function;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.admin.OffsetSpec;
import org.apache.kafka.clients.admin.TopicDescription;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.clients.producer.RecordMetadata;
import org.apache.kafka.common.TopicPartition;
import org.apache.kafka.common.TopicPartitionInfo;
import org.apache.kafka.common.config.ConfigResource;
import org.apache.kafka.common.config.TopicConfig;
import org.apache.kafka.common.errors.AuthorizationException;
import org.apache.kafka.common.errors.NotEnoughReplicasAfterAppendException;
import org.apache.kafka.common.errors.NotEnoughReplicasException;
import org.apache.kafka.common.errors.RecordTooLargeException;
import org.apache.kafka.common.header.internals.RecordHeader;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** Reading a topic's records (bounded browse, live tail) and writing one record. */
public final class MessageService {
  private static final Logger log = LoggerFactory.getLogger(MessageService.class);
  /** The whole of a browse: topic, offsets and reading. */
  static final Duration BROWSE_TIME = Duration.ofSeconds(10);
  /**
   * The wait for a write's acknowledgement: longer than the producer's own delivery time-out, so that the answer
   * says what became of the record rather than that it is still being tried.
   */
  static final Duration PRODUCE_TIME = Duration.ofSeconds(35);
  private static final Duration LOOKUP_TIME = Duration.ofSeconds(8);
  private static final Pattern CLIENT_LIMIT = Pattern.compile("larger than (\\d+), which is the value of the ([\\w.]+) configuration");

  private static final ObjectMapper JSON = Json.mapper();

  /** Browses read at once; each holds up to its byte budget of records, so this bounds their memory together. */
  static final int BROWSES_AT_ONCE = 4;
  /** How long a browse waits for one of those places before it is refused. */
  static final Duration BROWSE_QUEUE = Duration.ofSeconds(5);

  private final ClusterAccess access;
  /** The decoder of each cluster's records. */
  private final Function<String, RecordDecoder> decoders;
  private final long budgetBytes;
  private final Semaphore browsing = new Semaphore(BROWSES_AT_ONCE, true);
  /** Each cluster's schema registry, for writing with a schema. */
  private final SchemaRegistries registries;

  /** Records are read as text, and through the cluster's schema registry where it has one. */
  public MessageService(ClusterAccess access, SchemaRegistries registries) {
    this(access, registries, clusterId -> {
      SchemaCodec codec = registries.codec(clusterId);
      return codec == null ? RecordDecoder.TEXT : RecordDecoder.withSchemas(codec);
    }, ByteBudget.READ_BYTES);
  }

  /** {@code budgetBytes}: the key and value bytes one browse may hold (see {@link ByteBudget}). */
  public MessageService(ClusterAccess access, SchemaRegistries registries, Function<String, RecordDecoder> decoders,
      long budgetBytes) {
    this.access = access;
    this.registries = registries;
    this.decoders = decoders;
    this.budgetBytes = budgetBytes;
  }

  /** How each cluster's records are decoded, for the other readers of records (search, export). */
  public Function<String, RecordDecoder> decoders() {
    return decoders;
  }

  public BrowseResult browse(String clusterId, String topic, BrowseQuery query) {
    TopicNames.check(topic);
    try {
      if (!browsing.tryAcquire(BROWSE_QUEUE.toMillis(), TimeUnit.MILLISECONDS)) {
        throw new Problem(503, "The agent is reading " + BROWSES_AT_ONCE + " other pages of messages and this one"
            + " waited " + BROWSE_QUEUE.toSeconds() + " seconds for its turn. Load the messages again in a moment.",
            "Too many browses");
      }
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      throw new Problem(503, "The agent is stopping; load the messages again once it has restarted.", "Stopping");
    }
    try {
      return browseNow(clusterId, topic, query);
    } finally {
      browsing.release();
    }
  }

  private BrowseResult browseNow(String clusterId, String topic, BrowseQuery query) {
    Deadline deadline = new Deadline(BROWSE_TIME);
    long began = System.nanoTime();
    List<BrowseReader.Range> ranges = access.admin(clusterId, BROWSE_TIME, admin -> ranges(admin, topic, query, deadline));
    if (ranges.isEmpty()) {
      return new BrowseResult(List.of(), false);
    }
    long looked = System.nanoTime();
    BrowseReader.Result read = access.withConsumer(clusterId, deadline.remaining(), consumer -> BrowseReader.read(
        consumer, topic, ranges, query.limit(), query.position() == Position.LATEST, deadline, budgetBytes));
    long fetched = System.nanoTime();
    List<MessageRecord> records = new ArrayList<>(read.records().size());
    RecordFlow flow = new RecordFlow(decoders.apply(clusterId), RecordSink.into(records));
    try {
      for (ConsumerRecord<byte[], byte[]> record : read.records()) {
        flow.accept(record, null);
      }
      flow.flush();
    } catch (IOException e) {
      throw new UncheckedIOException(e); // a list takes every record
    }
    if (log.isDebugEnabled()) { // where a slow first browse spends its time
      log.debug("browse of {}: offsets {} ms, fetch {} ms, decode {} ms ({} records)", topic,
          (looked - began) / 1_000_000, (fetched - looked) / 1_000_000, (System.nanoTime() - fetched) / 1_000_000,
          records.size());
    }
    return new BrowseResult(records, read.truncated());
  }

  /** Follows a topic, or one partition of it, from its current end until the client leaves; see {@link LiveTail}. */
  public void tail(String clusterId, String topic, Integer partition, EventChannel stream) throws IOException {
    TopicNames.check(topic);
    List<Integer> partitions = partitions(clusterId, topic);
    if (partition != null) {
      TopicLookup.requirePartition(topic, partition, partitions.size());
    }
    String ended;
    try (TailConsumer tail = access.gateway(clusterId).openTail()) {
      RecordFlow flow = new RecordFlow(decoders.apply(clusterId), new EventSink(stream, JSON, "message"));
      ended = new LiveTail(topic, partition, tail, stream, flow, () -> partitions(clusterId, topic))
          .run(partition == null ? partitions : List.of(partition));
    }
    log.info("live tail of topic {} closed after {}", topic, ended);
  }

  private List<Integer> partitions(String clusterId, String topic) {
    return access.admin(clusterId, LOOKUP_TIME,
        admin -> describe(admin, topic, new Deadline(LOOKUP_TIME)).partitions().stream()
            .map(TopicPartitionInfo::partition).toList());
  }

  /** The offset range to read in each partition, from the offsets as they are now. */
  private static List<BrowseReader.Range> ranges(Admin admin, String topic, BrowseQuery query, Deadline deadline)
      throws Exception {
    TopicDescription description = describe(admin, topic, deadline);
    List<TopicPartition> partitions = new ArrayList<>();
    if (query.partition() != null) {
      TopicLookup.requirePartition(topic, query.partition(), description.partitions().size());
      partitions.add(new TopicPartition(topic, query.partition()));
    } else {
      partitions.addAll(TopicLookup.partitions(description));
    }
    // All offset requests go out before the first wait.
    TopicLookup.Pending atTime = query.position() == Position.TIMESTAMP
        ? TopicLookup.offsets(admin, partitions, OffsetSpec.forTimestamp(query.timestamp()), deadline)
        : null;
    Map<TopicPartition, TopicLookup.OffsetRange> offsets = TopicLookup.ranges(admin, partitions, deadline);
    Map<TopicPartition, Long> found = atTime == null ? Map.of() : atTime.get();

    List<BrowseReader.Range> ranges = new ArrayList<>();
    for (TopicPartition tp : partitions) {
      TopicLookup.OffsetRange range = offsets.get(tp);
      if (!range.known()) {
        throw new Problem(503, "Partition " + tp.partition() + " of “" + topic + "” has no leader just now, so its"
            + " records cannot be read. Read it again once the cluster has recovered.", "Partition offline");
      }
      long first = range.begin();
      long until = range.end();
      long from = switch (query.position()) {
        case EARLIEST, LATEST -> first;
        case OFFSET -> Math.max(first, query.offset());
        // No record at or after the time: the partition has nothing to give.
        case TIMESTAMP -> found.get(tp) == null ? until : Math.max(first, found.get(tp));
      };
      if (from < until) {
        ranges.add(new BrowseReader.Range(tp.partition(), from, until));
      }
    }
    return ranges;
  }

  public ProduceResult produce(String clusterId, String topic, ProduceRequest request) {
    TopicNames.check(topic);
    ProducerRecord<byte[], byte[]> record = record(clusterId, topic, request);
    int count = access.admin(clusterId, LOOKUP_TIME,
        admin -> describe(admin, topic, new Deadline(LOOKUP_TIME)).partitions().size());
    if (request.partition() != null) {
      TopicLookup.requirePartition(topic, request.partition(), count);
    }
    try {
      RecordMetadata written = access.produce(clusterId, PRODUCE_TIME, producer -> {
        try {
          return producer.send(record).get(PRODUCE_TIME.toMillis(), TimeUnit.MILLISECONDS);
        } catch (java.util.concurrent.TimeoutException e) {
          throw new Problem(504, "Topic “" + topic + "” did not confirm the record within "
              + PRODUCE_TIME.toSeconds() + " seconds; it may still be written. Look for it before sending it again.",
              "Timed out", e);
        }
      });
      return new ProduceResult(written.partition(), written.offset(), written.timestamp());
    } catch (Problem e) {
      throw refused(e, clusterId, topic, request.partition());
    }
  }

  /** The record a request stands for; bad text is a 400 before anything reaches Kafka. */
  private ProducerRecord<byte[], byte[]> record(String clusterId, String topic, ProduceRequest request) {
    if (request.partition() != null && request.partition() < 0) {
      throw Problem.badRequest("The partition must be 0 or more, not " + request.partition() + ".");
    }
    byte[] key = bytes(clusterId, "key", request.key(), request.keyEncoding(), request.keyFormat(),
        new SchemaCodec.EncodeRequest(null, subject(request.keySubject(), topic + "-key"), request.keySchemaVersion(),
            request.keyMessage(), request.key()));
    byte[] value = bytes(clusterId, "value", request.value(), request.valueEncoding(), request.valueFormat(),
        new SchemaCodec.EncodeRequest(null, subject(request.valueSubject(), topic + "-value"),
            request.valueSchemaVersion(), request.valueMessage(), request.value()));
    List<org.apache.kafka.common.header.Header> headers = new ArrayList<>();
    if (request.headers() != null) {
      for (MessageHeader header : request.headers()) {
        if (header == null || header.key() == null || header.key().isBlank()) {
          throw Problem.badRequest("Every header needs a name.");
        }
        String what = "value of header “" + header.key() + "”";
        headers.add(new RecordHeader(header.key(),
            Encoding.named(header.encoding(), Encoding.STRING, what).bytes(header.value(), what)));
      }
    }
    return new ProducerRecord<>(topic, request.partition(), key, value, headers);
  }

  /** A key's or value's bytes: its text in the encoding named, or, with a schema format, through the schema. */
  private byte[] bytes(String clusterId, String part, String text, String encoding, String format,
      SchemaCodec.EncodeRequest schema) {
    if (format == null) {
      return Encoding.named(encoding, text == null ? Encoding.NULL : Encoding.STRING, part).bytes(text, part);
    }
    return withSchema(clusterId, part, format, encoding, schema);
  }

  /**
   * A key or value written with a registered schema: its JSON text checked and put in the wire format. A mismatch is
   * a 400 whose sentence names the field path; for the key, the sentence says it is the key's.
   */
  private byte[] withSchema(String clusterId, String part, String formatName, String encoding,
      SchemaCodec.EncodeRequest request) {
    SchemaFormat format;
    try {
      format = SchemaFormat.valueOf(formatName.strip());
    } catch (IllegalArgumentException e) {
      throw Problem.badRequest("The " + part + " format must be AVRO, PROTOBUF or JSON_SCHEMA.");
    }
    if (encoding != null && !encoding.equals(Encoding.STRING.name())) {
      throw Problem.badRequest("With a schema format the " + part + " is JSON text: its encoding must be STRING.");
    }
    if (request.json() == null) {
      throw Problem.badRequest("Enter the " + part + " as JSON; a schema format has no null " + part + ".");
    }
    SchemaCodec codec = registries.require(clusterId);
    try {
      return codec.encode(new SchemaCodec.EncodeRequest(format, request.subject(), request.version(),
          request.message(), request.json()));
    } catch (Problem e) {
      if (e.status() == 400 && part.equals("key")) {
        throw Problem.badRequest("In the key, " + e.sentence());
      }
      throw e;
    }
  }

  private static String subject(String given, String fallback) {
    return given == null || given.isBlank() ? fallback : given.strip();
  }

  /** The topic's description; a missing topic is a 404 naming it. */
  static TopicDescription describe(Admin admin, String topic, Deadline deadline) throws Exception {
    return TopicLookup.describe(admin, topic, deadline,
        () -> Problem.notFound("Topic “" + topic + "” does not exist; it may have been deleted."));
  }

  /** Our own sentences for the broker's refusals of a record; other failures keep the general one. */
  private RuntimeException refused(Problem failure, String clusterId, String topic, Integer partition) {
    Throwable cause = failure.getCause();
    if (cause instanceof RecordTooLargeException) {
      return new Problem(413, "The record is too large for topic “" + topic + "”: " + sizeLimit(cause, clusterId, topic)
          + ". Send a smaller key, value or headers.", "Record too large", cause);
    }
    if (cause instanceof AuthorizationException) {
      return new Problem(403, "The user is not allowed to write to topic “" + topic + "”: " + cause.getMessage()
          + " Ask the cluster's administrators for the permission.", "Not authorized", cause);
    }
    // Too few in-sync replicas is a refusal the producer retries until its delivery time-out, which then reports
    // only the time-out: the partitions' state tells the cause.
    boolean replicas = cause instanceof NotEnoughReplicasException || cause instanceof NotEnoughReplicasAfterAppendException;
    if (replicas || cause instanceof org.apache.kafka.common.errors.TimeoutException) {
      String shortage = replicaShortage(clusterId, topic, partition);
      if (shortage != null || replicas) {
        return new Problem(503, "Topic “" + topic + "” has fewer in-sync replicas than its min.insync.replicas asks"
            + " for" + (shortage == null ? "" : " (" + shortage + ")") + ", so the record was not acknowledged. Wait"
            + " until the brokers holding its replicas are back.", "Not enough replicas", cause);
      }
    }
    return failure;
  }

  /**
   * The partitions of the topic (or the one given) that have fewer in-sync replicas than a write acknowledged by
   * all of them needs, in words ("partition 2 has 1 of the 2 needed"), or null when there are none or the cluster
   * does not say.
   */
  private String replicaShortage(String clusterId, String topic, Integer partition) {
    ConfigResource resource = new ConfigResource(ConfigResource.Type.TOPIC, topic);
    try {
      return access.admin(clusterId, LOOKUP_TIME, admin -> {
        var configs = admin.describeConfigs(List.of(resource)).all();
        TopicDescription description = describe(admin, topic, new Deadline(LOOKUP_TIME));
        int minIsr = Integer.parseInt(configs.get(LOOKUP_TIME.toMillis(), TimeUnit.MILLISECONDS).get(resource)
            .get(TopicConfig.MIN_IN_SYNC_REPLICAS_CONFIG).value());
        List<String> shortOnes = new ArrayList<>();
        for (TopicPartitionInfo info : description.partitions()) {
          // A minimum above the replication factor counts as the replication factor.
          int needed = Math.min(minIsr, info.replicas().size());
          if ((partition == null || info.partition() == partition) && info.isr().size() < needed) {
            shortOnes.add("partition " + info.partition() + " has " + info.isr().size() + " of the " + needed + " needed");
          }
        }
        return shortOnes.isEmpty() ? null : String.join(", ", shortOnes);
      });
    } catch (RuntimeException e) {
      log.debug("could not read the replicas of {}: {}", topic, e.getMessage());
      return null;
    }
  }

  /** The limit a too-large record ran into: the producer's own, or the topic's. */
  private String sizeLimit(Throwable tooLarge, String clusterId, String topic) {
    Matcher client = CLIENT_LIMIT.matcher(String.valueOf(tooLarge.getMessage()));
    if (client.find()) {
      return "the limit is " + client.group(1) + " bytes (" + client.group(2) + ")";
    }
    ConfigResource resource = new ConfigResource(ConfigResource.Type.TOPIC, topic);
    try {
      String max = access.admin(clusterId, LOOKUP_TIME, admin -> admin.describeConfigs(List.of(resource)).all()
          .get(LOOKUP_TIME.toMillis(), TimeUnit.MILLISECONDS).get(resource).get(TopicConfig.MAX_MESSAGE_BYTES_CONFIG).value());
      return "the limit is " + max + " bytes (the topic's max.message.bytes)";
    } catch (RuntimeException e) {
      log.debug("could not read max.message.bytes of {}: {}", topic, e.getMessage());
      return "it is over the topic's max.message.bytes";
    }
  }
}
