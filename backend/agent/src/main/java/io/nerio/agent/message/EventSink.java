package io.nerio.agent.message;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.core.EventChannel;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;

/**
 * Records as events of one name on an event channel, the record's JSON as data and its position as id. The
 * records of a batch go out in one write; each event still carries its own id, so a drop between two loses nothing.
 * A batch that would pass the byte budget goes out early, so a poll of large records is never held whole.
 */
final class EventSink implements RecordSink {
  private final EventChannel channel;
  private final ObjectMapper json;
  private final String event;
  private final List<EventChannel.Event> batch = new ArrayList<>();
  private final ByteBudget budget = new ByteBudget(ByteBudget.READ_BYTES);
  private long held;
  private long sent;

  EventSink(EventChannel channel, ObjectMapper json, String event) {
    this.channel = channel;
    this.json = json;
    this.event = event;
  }

  @Override
  public void record(MessageRecord record, String position) throws IOException {
    String data = json.writeValueAsString(record);
    if (!batch.isEmpty() && !budget.fits(data.length())) {
      flush();
    }
    budget.hold(data.length());
    held += data.length();
    batch.add(new EventChannel.Event(position, event, data));
  }

  @Override
  public void flush() throws IOException {
    if (batch.isEmpty()) {
      return;
    }
    List<EventChannel.Event> events = List.copyOf(batch);
    batch.clear();
    budget.release(held);
    held = 0;
    channel.sendAll(events);
    sent += events.size();
  }

  /** The events written so far. */
  long sent() {
    return sent;
  }
}
