package io.nerio.agent.message;

import java.io.IOException;
import java.util.List;

/**
 * Where records go once read, decoded and filtered: the answer list of a browse, the events of a live tail,
 * and later an export file or the matches of a search. A sink may buffer; {@link #flush} ends one batch.
 */
public interface RecordSink {
  /**
   * One record, with the read's position just after it (the resume point a live tail puts in the event id;
   * null for a read that has none).
   */
  void record(MessageRecord record, String position) throws IOException;

  /** The end of one batch of records (one poll): a sink that buffers writes now. */
  default void flush() throws IOException {}

  /** Collects the records in order, as a browse answers them. */
  static RecordSink into(List<MessageRecord> records) {
    return (record, position) -> records.add(record);
  }
}
