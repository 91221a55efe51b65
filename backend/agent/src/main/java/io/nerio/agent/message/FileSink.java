package io.nerio.agent.message;

import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.SequenceWriter;
import com.fasterxml.jackson.dataformat.csv.CsvMapper;
import com.fasterxml.jackson.dataformat.csv.CsvSchema;
import io.nerio.agent.core.Json;
import java.io.BufferedOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.time.Instant;
import java.util.List;

/** Records written to a file as they are read: NDJSON (one MessageRecord a line) or CSV. */
abstract class FileSink implements RecordSink, AutoCloseable {
  private static final ObjectMapper JSON = Json.mapper();
  private static final CsvMapper CSV = new CsvMapper();
  private static final CsvSchema COLUMNS = CsvSchema.builder()
      .addColumn("partition").addColumn("offset").addColumn("timestamp")
      .addColumn("key").addColumn("value").addColumn("headers")
      .setUseHeader(true).build();

  protected final OutputStream out;

  private FileSink(OutputStream out) {
    this.out = new BufferedOutputStream(out, 64 * 1024);
  }

  static FileSink of(SearchService.Format format, OutputStream out) throws IOException {
    return format == SearchService.Format.CSV ? new Csv(out) : new Ndjson(out);
  }

  /** Buffered bytes go out at the end of each batch, so a slow export still shows progress. */
  @Override
  public void flush() throws IOException {
    out.flush();
  }

  /** One MessageRecord per line, with its encodings: base64 stays base64, so the file reads back byte-exact. */
  private static final class Ndjson extends FileSink {
    Ndjson(OutputStream out) {
      super(out);
    }

    @Override
    public void record(MessageRecord record, String position) throws IOException {
      out.write(JSON.writeValueAsBytes(record));
      out.write('\n');
    }

    @Override
    public void close() throws IOException {
      out.close();
    }
  }

  /** A header row, then partition, offset, timestamp (ISO-8601 UTC), key, value and the headers as JSON. */
  private static final class Csv extends FileSink {
    private final SequenceWriter rows;

    Csv(OutputStream out) throws IOException {
      super(out);
      rows = CSV.writer(COLUMNS).writeValues(this.out);
    }

    @Override
    public void record(MessageRecord record, String position) throws IOException {
      rows.write(List.of(Integer.toString(record.partition()), Long.toString(record.offset()),
          Instant.ofEpochMilli(record.timestamp()).toString(), nullToEmpty(record.key()), nullToEmpty(record.value()),
          JSON.writeValueAsString(record.headers())));
    }

    @Override
    public void flush() throws IOException {
      rows.flush();
    }

    @Override
    public void close() throws IOException {
      rows.close();
    }

    private static String nullToEmpty(String text) {
      return text == null ? "" : text;
    }
  }

  @Override
  public abstract void close() throws IOException;
}
