package io.nerio.agent.core;

import java.io.IOException;
import java.util.List;

/**
 * Named events to one client that stays connected (an event stream): what long reads write records, progress
 * and their end to. Each write blocks until the client has taken it; once the client is gone, writes throw.
 */
public interface EventChannel {
  /** One event; {@code id} and {@code event} may be null, {@code data} may span lines. */
  record Event(String id, String event, String data) {}

  void send(String id, String event, String data) throws IOException;

  /** Several events with one write, for streams that carry thousands of events a second. */
  void sendAll(List<Event> events) throws IOException;

  /** A line clients ignore: keeps the connection in use and finds out whether the client is still there. */
  void comment(String text) throws IOException;

  /** An "error" event carrying the problem as an error body; the channel's last word before it closes. */
  void error(Problem problem) throws IOException;

  boolean isOpen();

  /** The id of the last event the client saw before it reconnected, or null. */
  String lastEventId();
}
