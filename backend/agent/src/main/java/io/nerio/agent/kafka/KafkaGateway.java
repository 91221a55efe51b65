package io.nerio.agent.kafka;

import io.nerio.agent.connection.ConnectionSettings;
import io.nerio.agent.connection.ConnectionSettings.SaslMechanism;
import java.time.Duration;
import java.util.ArrayDeque;
import java.util.Deque;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.Callable;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Future;
import java.util.concurrent.RejectedExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.BiFunction;
import org.apache.kafka.clients.admin.Admin;
import org.apache.kafka.clients.consumer.Consumer;
import org.apache.kafka.clients.consumer.KafkaConsumer;
import org.apache.kafka.clients.producer.KafkaProducer;
import org.apache.kafka.clients.producer.Producer;
import org.apache.kafka.common.config.ConfigException;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The one owner of one cluster's clients: the Admin client and the idempotent producer (each made on first use
 * and kept), a small pool of consumers without a group, and the consumers of open tails. A client that a
 * failure leaves unusable (time-out, rejected login) is thrown away so that the next call starts afresh;
 * closing the gateway (the connection changed or went, or the agent exits) closes every one of them.
 */
public final class KafkaGateway implements AutoCloseable {
  private static final Logger log = LoggerFactory.getLogger(KafkaGateway.class);
  private static final Duration CLOSE_WAIT = Duration.ofSeconds(3);
  /** Idle consumers kept for reuse; more may be lent at once, the surplus is closed when returned. */
  static final int IDLE_CONSUMERS = 4;
  /** A call still running after this long has its bootstrap addresses checked (see {@link BootstrapProbe}). */
  private static final Duration PROBE_AFTER = Duration.ofMillis(300);
  private static final Duration PROBE_LIMIT = Duration.ofMillis(700);

  @FunctionalInterface
  public interface AdminCall<T> {
    T apply(Admin admin) throws Exception;
  }

  @FunctionalInterface
  public interface ProducerCall<T> {
    T apply(Producer<byte[], byte[]> producer) throws Exception;
  }

  @FunctionalInterface
  public interface ConsumerCall<T> {
    T apply(Consumer<byte[], byte[]> consumer) throws Exception;
  }

  private final String clientId;
  private final ConnectionSettings settings;
  private final OAuthUrls oauthUrls;
  private final ExecutorService calls;
  private final ExecutorService closer;
  private final Object lock = new Object();
  private final AtomicInteger consumerCount = new AtomicInteger();
  private final Set<TailConsumer> tails = ConcurrentHashMap.newKeySet();
  private volatile boolean closed;
  private final AtomicBoolean readerWanted = new AtomicBoolean();
  private final Kept<Admin> admin;
  private final Kept<Producer<byte[], byte[]>> producer;
  private final Deque<Consumer<byte[], byte[]>> idle = new ArrayDeque<>();

  KafkaGateway(String clientId, ConnectionSettings settings, OAuthUrls oauthUrls, ExecutorService calls,
      ExecutorService closer) {
    this.clientId = clientId;
    this.settings = settings;
    this.oauthUrls = oauthUrls;
    this.calls = calls;
    this.closer = closer;
    admin = new Kept<>(() -> Admin.create(ClientConfigs.admin(settings, clientId)), c -> c.close(CLOSE_WAIT));
    producer = new Kept<>(() -> new KafkaProducer<>(ClientConfigs.producer(settings, clientId + "-producer")),
        c -> c.close(CLOSE_WAIT));
    Secrets.add(settings);
  }

  public ConnectionSettings settings() {
    return settings;
  }

  /**
   * Runs a call with the Admin client, making the client first if needed, and gives up after {@code limit}
   * whatever the call is waiting for (the client's own time-outs do not cover everything, name resolution for
   * one). Failures reach the caller unchanged; giving up raises {@link TimeoutException}.
   */
  public <T> T call(AdminCall<T> call, Duration limit) throws Exception {
    T result = withKept(admin, call::apply, limit);
    if (readerWanted.compareAndSet(true, false)) {
      prepareReader();
    }
    return result;
  }

  /** Runs a call with the cluster's one idempotent producer, like {@link #call}. */
  public <T> T produce(ProducerCall<T> call, Duration limit) throws Exception {
    return withKept(producer, call::apply, limit);
  }

  @FunctionalInterface
  private interface ClientCall<C, T> {
    T apply(C client) throws Exception;
  }

  /** A call with a kept client, which a failure that spoils it, or running out of time, discards. */
  private <C, T> T withKept(Kept<C> kept, ClientCall<C, T> call, Duration limit) throws Exception {
    return within(limit, () -> {
      C current = kept.get();
      try {
        return call.apply(current);
      } catch (Exception e) {
        if (KafkaErrors.spoilsClient(e)) {
          kept.discard(current);
        }
        throw e;
      }
    }, () -> closer.execute(kept::discard));
  }

  /**
   * Lends a consumer without a group for one call; the caller assigns and seeks. Afterwards it is unassigned and
   * kept for the next call, or closed when the call failed or ran out of time (a woken or half-read consumer is
   * not worth trusting).
   */
  public <T> T withConsumer(ConsumerCall<T> call, Duration limit) throws Exception {
    Lease lease = new Lease();
    return within(limit, () -> {
      Consumer<byte[], byte[]> consumer = borrow();
      lease.consumer = consumer;
      boolean ok = false;
      try {
        T result = call.apply(consumer);
        ok = true;
        return result;
      } finally {
        giveBack(consumer, ok && lease.returned());
      }
    }, lease::abandon);
  }

  /**
   * Asks for the pool's first consumer once the cluster has been opened (its first Admin call has answered), so
   * that its first browse does not wait for the consumer to be made, and the making does not slow the opening.
   */
  void prepareReaderWhenOpened() {
    readerWanted.set(true);
  }

  /** Makes one pooled consumer in the background; a failure is left for the next read to meet and report. */
  private void prepareReader() {
    try {
      calls.execute(() -> {
        try {
          giveBack(borrow(), true);
        } catch (RuntimeException e) {
          log.debug("the first consumer of {} was not made in advance: {}", clientId, e.getMessage());
        }
      });
    } catch (RejectedExecutionException e) {
      // the agent is closing
    }
  }

  /** A consumer of its own for a long-lived reader; see {@link TailConsumer}. */
  public TailConsumer openTail() {
    return openOwn("tail", ClientConfigs::consumer);
  }

  /** A consumer of its own for a scan of many records (search, export), fetching in large batches. */
  public TailConsumer openScan() {
    return openOwn("scan", ClientConfigs::scanner);
  }

  private TailConsumer openOwn(String role, BiFunction<ConnectionSettings, String, Map<String, Object>> config) {
    if (closed) {
      throw closedFailure();
    }
    Consumer<byte[], byte[]> consumer = open(() -> newConsumer(role, config));
    TailConsumer[] holder = new TailConsumer[1];
    TailConsumer tail = new TailConsumer(consumer, () -> {
      tails.remove(holder[0]);
      releaseOAuth();
    });
    holder[0] = tail;
    tails.add(tail);
    if (closed) {
      // closed while this one was being made: the close did not see it
      tail.close();
    }
    return tail;
  }

  /** Never waits: clients still in use are closed on the closer thread, or by their user when it is done. */
  @Override
  public void close() {
    if (closed) {
      return;
    }
    closed = true;
    Secrets.remove(settings);
    for (TailConsumer tail : List.copyOf(tails)) {
      tail.stop();
      closer.execute(tail::close);
    }
    closer.execute(() -> {
      admin.discard();
      producer.discard();
      List<Consumer<byte[], byte[]>> spare;
      synchronized (lock) {
        spare = List.copyOf(idle);
        idle.clear();
      }
      spare.forEach(this::closeConsumer);
    });
  }

  /** Idle pooled consumers; for tests and diagnostics. */
  int idleConsumers() {
    synchronized (lock) {
      return idle.size();
    }
  }

  /** Open tails; for tests and diagnostics. */
  int openTails() {
    return tails.size();
  }

  private <T> T within(Duration limit, Callable<T> task, Runnable onTimeout) throws Exception {
    Future<T> future = calls.submit(task);
    long end = System.nanoTime() + limit.toNanos();
    try {
      if (limit.compareTo(PROBE_AFTER) > 0) {
        try {
          return future.get(PROBE_AFTER.toMillis(), TimeUnit.MILLISECONDS);
        } catch (TimeoutException slow) {
          // A call this slow may be waiting for brokers that are not there at all: look.
          BootstrapProbe.Unreachable unreachable = BootstrapProbe.check(settings.bootstrapServers(), PROBE_LIMIT, calls);
          if (unreachable != null && !future.isDone()) {
            future.cancel(true);
            onTimeout.run();
            throw unreachable;
          }
        }
      }
      return future.get(Math.max(1, end - System.nanoTime()), TimeUnit.NANOSECONDS);
    } catch (ExecutionException e) {
      throw e.getCause() instanceof Exception cause ? cause : e;
    } catch (TimeoutException e) {
      future.cancel(true);
      onTimeout.run();
      throw e;
    } catch (InterruptedException e) {
      future.cancel(true);
      throw e;
    }
  }

  private Consumer<byte[], byte[]> borrow() {
    synchronized (lock) {
      if (closed) {
        throw closedFailure();
      }
      Consumer<byte[], byte[]> pooled = idle.pollFirst();
      if (pooled != null) {
        return pooled;
      }
    }
    return open(() -> newConsumer("reader", ClientConfigs::reader));
  }

  private void giveBack(Consumer<byte[], byte[]> consumer, boolean reusable) {
    if (reusable) {
      try {
        consumer.unsubscribe();
        synchronized (lock) {
          if (!closed && idle.size() < IDLE_CONSUMERS) {
            idle.addFirst(consumer);
            return;
          }
        }
      } catch (RuntimeException e) {
        log.debug("a consumer of {} could not be reset: {}", clientId, e.getMessage());
      }
    }
    closeConsumer(consumer);
  }

  private Consumer<byte[], byte[]> newConsumer(String role,
      BiFunction<ConnectionSettings, String, Map<String, Object>> config) {
    return new KafkaConsumer<>(config.apply(settings, clientId + "-" + role + "-" + consumerCount.incrementAndGet()));
  }

  /** Makes a client, first checking what Kafka would report less clearly, and lists its token endpoint. */
  private <C> C open(java.util.function.Supplier<C> create) {
    String problem = ClientConfigs.unreadableStore(settings);
    if (problem != null) {
      throw new ConfigException(problem);
    }
    String tokenUrl = oauthUrl();
    if (tokenUrl != null) {
      oauthUrls.acquire(tokenUrl);
    }
    try {
      return create.get();
    } catch (RuntimeException e) {
      releaseOAuth();
      throw e;
    }
  }

  /** Called on the thread that used the consumer last, as the client requires. */
  private void closeConsumer(Consumer<byte[], byte[]> consumer) {
    // A call given up on was interrupted as well as woken; the close should still finish its work.
    Thread.interrupted();
    closeClient(c -> c.close(CLOSE_WAIT), consumer);
  }

  private <C> void closeClient(java.util.function.Consumer<C> close, C client) {
    try {
      close.accept(client);
    } catch (RuntimeException e) {
      log.debug("closing a client of {} failed: {}", clientId, e.getMessage());
    } finally {
      releaseOAuth();
    }
  }

  private void releaseOAuth() {
    String tokenUrl = oauthUrl();
    if (tokenUrl != null) {
      oauthUrls.release(tokenUrl);
    }
  }

  private IllegalStateException closedFailure() {
    return new IllegalStateException("the connection to " + settings + " was closed");
  }

  private String oauthUrl() {
    return settings.securityProtocol().usesSasl() && settings.saslMechanism() == SaslMechanism.OAUTHBEARER
        ? settings.oauth().tokenEndpoint()
        : null;
  }

  /** A client made on first use and kept (the Admin client, the producer) until a failure or the close discards it. */
  private final class Kept<C> {
    private final java.util.function.Supplier<C> create;
    private final java.util.function.Consumer<C> close;
    private C client;

    Kept(java.util.function.Supplier<C> create, java.util.function.Consumer<C> close) {
      this.create = create;
      this.close = close;
    }

    C get() {
      synchronized (lock) {
        if (closed) {
          throw closedFailure();
        }
        if (client == null) {
          client = open(create);
        }
        return client;
      }
    }

    /** Discards this client unless it was replaced already; closed on the closer thread. */
    void discard(C spoiled) {
      synchronized (lock) {
        if (client != spoiled) {
          return;
        }
        client = null;
      }
      closer.execute(() -> closeClient(close, spoiled));
    }

    /** Runs on the closer thread, which may wait here for a client still being made; it then closes it itself. */
    void discard() {
      C current;
      synchronized (lock) {
        current = client;
        client = null;
      }
      if (current != null) {
        closeClient(close, current);
      }
    }
  }

  /**
   * One loan of a pooled consumer. Whoever comes first decides: the call returning it, or the waiter giving up,
   * which wakes the consumer so that the call ends soon and the consumer is closed, never pooled.
   */
  private static final class Lease {
    private static final int LENT = 0;
    private static final int RETURNED = 1;
    private static final int ABANDONED = 2;
    private final AtomicInteger state = new AtomicInteger(LENT);
    volatile Consumer<byte[], byte[]> consumer;

    boolean returned() {
      return state.compareAndSet(LENT, RETURNED);
    }

    void abandon() {
      Consumer<byte[], byte[]> lent = consumer;
      if (state.compareAndSet(LENT, ABANDONED) && lent != null) {
        lent.wakeup();
      }
    }
  }
}
