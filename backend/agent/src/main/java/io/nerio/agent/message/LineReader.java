package io.nerio.agent.message;

import java.io.IOException;
import java.io.InputStream;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteOrder;
import java.util.Arrays;

/**
 * Lines of a stream one at a time, each at most {@code limit} bytes: a longer line is read to its end and dropped,
 * and reported as too long, so memory stays within the limit whatever comes. Lines end with LF; a CR before it is
 * dropped too. The last line needs no LF.
 */
final class LineReader {
  private final InputStream in;
  private final int limit;
  private final byte[] chunk = new byte[64 * 1024];
  private int position;
  private int end;
  /** Where a line that spans chunks is put together. */
  private byte[] line = new byte[4096];
  private byte[] bytes = line;
  private int offset;
  private int length;
  private boolean tooLong;
  private long number;
  private long chunks;

  LineReader(InputStream in, int limit) {
    this.in = in;
    this.limit = limit;
  }

  /** Moves to the next line; false at the end of the stream. */
  boolean next() throws IOException {
    length = 0;
    tooLong = false;
    bytes = line;
    offset = 0;
    boolean started = false;
    while (true) {
      if (position == end) {
        int read = in.read(chunk);
        if (read < 0) {
          if (!started) {
            return false;
          }
          break;
        }
        position = 0;
        end = read;
        chunks++;
        continue;
      }
      int from = position;
      int newline = newline(chunk, from, end);
      if (!started && newline < end && newline - from <= limit) {
        // The whole line is in the chunk: it is read where it is, without a copy.
        bytes = chunk;
        offset = from;
        length = newline - from;
        position = newline + 1;
        break;
      }
      started = true;
      append(from, newline - from);
      if (newline < end) {
        position = newline + 1;
        break;
      }
      position = end;
    }
    number++;
    if (!tooLong && length > 0 && bytes[offset + length - 1] == '\r') {
      length--;
    }
    return true;
  }

  private static final VarHandle LONGS = MethodHandles.byteArrayViewVarHandle(long[].class, ByteOrder.LITTLE_ENDIAN);
  private static final long ONES = 0x0101010101010101L;
  private static final long HIGH_BITS = 0x8080808080808080L;
  private static final long NEWLINES = ONES * '\n';

  /**
   * Where the first LF in {@code bytes[from .. end)} is, or {@code end}: eight bytes at a time (a bulk import reads
   * gigabytes). A byte of the word XOR LFs is zero just where an LF is; the lowest byte flagged by the zero-byte
   * test is the first of them, as a borrow only flags bytes above a true zero.
   */
  static int newline(byte[] bytes, int from, int end) {
    int i = from;
    for (; i <= end - Long.BYTES; i += Long.BYTES) {
      long word = (long) LONGS.get(bytes, i) ^ NEWLINES;
      long zeros = (word - ONES) & ~word & HIGH_BITS;
      if (zeros != 0) {
        return i + (Long.numberOfTrailingZeros(zeros) >>> 3);
      }
    }
    while (i < end && bytes[i] != '\n') {
      i++;
    }
    return i;
  }

  private void append(int from, int count) {
    if (tooLong || count == 0) {
      return;
    }
    if (length + count > limit) {
      tooLong = true;
      length = 0;
      return;
    }
    if (length + count > line.length) {
      line = Arrays.copyOf(line, Math.min(limit, Math.max(line.length * 2, length + count)));
      bytes = line;
    }
    System.arraycopy(chunk, from, line, length, count);
    length += count;
  }

  /** The line's number, from 1. */
  long number() {
    return number;
  }

  /** True when the line was over the limit; its bytes are then gone. */
  boolean tooLong() {
    return tooLong;
  }

  /** The line's bytes, valid until the next call: {@code bytes()[offset() .. offset() + length())}. */
  byte[] bytes() {
    return bytes;
  }

  int offset() {
    return offset;
  }

  /** How many chunks have been read: while it stays the same, so do the bytes of the chunk. */
  long chunks() {
    return chunks;
  }

  /**
   * Where the bytes read into {@code bytes()} end when the line was read where it is (the lines after it up to
   * there are read from the same bytes); -1 for a line put together from more than one chunk.
   */
  int end() {
    return bytes == chunk ? end : -1;
  }

  int length() {
    return length;
  }
}
