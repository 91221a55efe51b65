package io.nerio.agent.kafka;

import io.nerio.agent.connection.ConnectionSettings;
import java.time.Duration;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.Producer;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.apache.kafka.common.InvalidRecordException;
import org.apache.kafka.common.errors.CorruptRecordException;
import org.apache.kafka.common.errors.RecordTooLargeException;

/**
 * The producer of one bulk job (a topic copy, a republish): records go out without waiting, the first failure
 * that must end the job is kept for the job's loop to see, and closing waits a bounded time for what is in flight.
 */
public final class BulkWriter {
  /** How long closing waits for the acknowledgements still due; the rest is dropped unwritten. */
  private static final Duration DRAIN = Duration.ofSeconds(5);

  private final Producer<byte[], byte[]> producer;
  private final AtomicReference<Exception> fatal = new AtomicReference<>();

  public BulkWriter(ConnectionSettings settings, String clientId) {
    producer = new KafkaProducer<>(ClientConfigs.bulkProducer(settings, clientId));
  }

  /**
   * Sends one record. {@code sent} runs once the cluster acknowledged it. {@code ownFault}, where given, takes a
   * failure that is the record's own (too large, invalid, corrupt), so that the others still go; every other
   * failure ends the job.
   */
  public void send(ProducerRecord<byte[], byte[]> record, Runnable sent, Consumer<Exception> ownFault) {
    producer.send(record, (metadata, e) -> {
      if (e == null) {
        sent.run();
      } else if (ownFault != null && (e instanceof RecordTooLargeException || e instanceof InvalidRecordException
          || e instanceof CorruptRecordException)) {
        ownFault.accept(e);
      } else {
        fatal.compareAndSet(null, e);
      }
    });
  }

  /** Whether a failure has ended the job. */
  public boolean failed() {
    return fatal.get() != null;
  }

  /** Waits for every record sent so far, then throws the failure that ended the job, if one did. */
  public void finish() throws Exception {
    producer.flush();
    Exception failed = fatal.get();
    if (failed != null) {
      throw failed;
    }
  }

  /** Closes the producer: what is acknowledged within the wait counts; the rest is dropped unwritten. */
  public void close() {
    producer.close(DRAIN);
  }
}
