package io.nerio.agent.http;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.core.EventChannel;
import io.nerio.agent.core.Problem;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.concurrent.ExecutionException;
import org.eclipse.jetty.http.HttpHeader;
import org.eclipse.jetty.server.Request;
import org.eclipse.jetty.server.Response;
import org.eclipse.jetty.util.Callback;

/**
 * The answer of an event-stream endpoint (text/event-stream). Each write blocks until the client has taken it,
 * so a slow reader slows the writer down; once the client is gone every write throws {@link IOException}.
 * A departed client is noticed at the next write: a handler that may stay silent sends a comment every few
 * seconds.
 */
public final class EventStream implements EventChannel {
  private final Request request;
  private final Response response;
  private final ObjectMapper json;
  private volatile boolean open = true;
  private boolean started;
  /** Set when the answer is a file rather than events. */
  private String attachmentType;
  private String fileName;

  EventStream(Request request, Response response, ObjectMapper json) {
    this.request = request;
    this.response = response;
    this.json = json;
    request.addFailureListener(failure -> open = false);
  }

  /** Writes one event; {@code id} and {@code event} may be null, {@code data} may span lines. */
  @Override
  public synchronized void send(String id, String event, String data) throws IOException {
    StringBuilder text = new StringBuilder();
    append(text, id, event, data);
    write(text.toString());
  }

  /** Writes several events with one write, for streams that carry thousands of events a second. */
  @Override
  public synchronized void sendAll(List<Event> events) throws IOException {
    StringBuilder text = new StringBuilder();
    for (Event e : events) {
      append(text, e.id(), e.event(), e.data());
    }
    write(text.toString());
  }

  private static void append(StringBuilder text, String id, String event, String data) {
    if (id != null) {
      text.append("id: ").append(oneLine(id)).append('\n');
    }
    if (event != null) {
      text.append("event: ").append(oneLine(event)).append('\n');
    }
    String body = data == null ? "" : data;
    if (body.indexOf('\n') < 0 && body.indexOf('\r') < 0) {
      // The common case (one line of JSON) without the cost of a regular expression per event.
      text.append("data: ").append(body).append('\n');
    } else {
      for (String line : body.split("\r\n|\r|\n", -1)) {
        text.append("data: ").append(line).append('\n');
      }
    }
    text.append('\n');
  }

  @Override
  public void error(Problem problem) throws IOException {
    send(null, "error", json.writeValueAsString(new ErrorBody(problem.sentence(), problem.reason())));
  }

  /** A comment line, which clients ignore: keeps the connection in use and finds out whether the client is there. */
  @Override
  public synchronized void comment(String text) throws IOException {
    write(": " + oneLine(text == null ? "" : text) + "\n\n");
  }

  @Override
  public boolean isOpen() {
    return open;
  }

  /** The {@code Last-Event-ID} request header, or null. */
  @Override
  public String lastEventId() {
    return request.getHeaders().get("Last-Event-ID");
  }

  /**
   * Makes the answer a file to save rather than events: its type and name, and its body written through the
   * stream returned, each write blocking while the client reads slowly. Call it before anything is written.
   */
  public synchronized OutputStream attachment(String contentType, String name) {
    if (started) {
      throw new IllegalStateException("the answer has started");
    }
    attachmentType = contentType;
    fileName = name;
    return new OutputStream() {
      @Override
      public void write(int b) throws IOException {
        write(new byte[] {(byte) b}, 0, 1);
      }

      @Override
      public void write(byte[] bytes, int offset, int length) throws IOException {
        synchronized (EventStream.this) {
          EventStream.this.write(ByteBuffer.wrap(bytes.clone(), offset, length));
        }
      }
    };
  }

  boolean isAttachment() {
    return attachmentType != null;
  }

  synchronized boolean started() {
    return started;
  }

  /** The answer's status and headers, set before the first write, or before an answer that ends without one. */
  synchronized void begin() {
    if (!started) {
      response.setStatus(200);
      if (attachmentType != null) {
        response.getHeaders().put(HttpHeader.CONTENT_TYPE, attachmentType);
        response.getHeaders().put(HttpHeader.CONTENT_DISPOSITION, "attachment; filename=\"" + fileName + "\"");
      } else {
        response.getHeaders().put(HttpHeader.CONTENT_TYPE, "text/event-stream; charset=utf-8");
      }
      response.getHeaders().put(HttpHeader.CACHE_CONTROL, "no-cache");
      started = true;
    }
  }

  private void write(String text) throws IOException {
    write(ByteBuffer.wrap(text.getBytes(StandardCharsets.UTF_8)));
  }

  private void write(ByteBuffer bytes) throws IOException {
    if (!open) {
      throw new IOException("the client closed the event stream");
    }
    begin();
    Callback.Completable written = new Callback.Completable();
    response.write(false, bytes, written);
    try {
      written.get();
    } catch (ExecutionException e) {
      open = false;
      throw new IOException("the client closed the event stream", e.getCause());
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      open = false;
      throw new IOException("interrupted while writing to the event stream", e);
    }
  }

  private static String oneLine(String text) {
    return text.replace('\r', ' ').replace('\n', ' ');
  }
}
