package io.nerio.agent.schema;

import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;

/**
 * The registry wire format: magic byte 0, the schema id as 4 big-endian bytes, for Protobuf then the message-index
 * list (a zig-zag varint count, then each index; a single 0 stands for the first message), then the payload.
 */
final class WireFormat {
  static final int HEADER = 5;
  /** No message is nested deeper than this; a longer list is a broken payload. */
  private static final int MAX_INDEXES = 100;

  private WireFormat() {}

  static boolean hasHeader(byte[] bytes) {
    return bytes != null && bytes.length >= HEADER && bytes[0] == 0;
  }

  static int schemaId(byte[] bytes) {
    return ByteBuffer.wrap(bytes, 1, 4).getInt();
  }

  static byte[] header(int schemaId) {
    return ByteBuffer.allocate(HEADER).put((byte) 0).putInt(schemaId).array();
  }

  /** The Protobuf message indexes after the header; {@code position[0]} moves past them. */
  static int[] readIndexes(ByteBuffer in) {
    int count = readZigZag(in);
    if (count == 0) {
      return new int[] {0};
    }
    if (count < 0 || count > MAX_INDEXES) {
      throw new IllegalArgumentException("the message-index list is broken");
    }
    int[] indexes = new int[count];
    for (int i = 0; i < count; i++) {
      indexes[i] = readZigZag(in);
    }
    return indexes;
  }

  static void writeIndexes(ByteArrayOutputStream out, int[] indexes) {
    if (indexes.length == 1 && indexes[0] == 0) {
      out.write(0);
      return;
    }
    writeZigZag(out, indexes.length);
    for (int index : indexes) {
      writeZigZag(out, index);
    }
  }

  private static int readZigZag(ByteBuffer in) {
    int value = 0;
    for (int shift = 0; shift < 32; shift += 7) {
      if (!in.hasRemaining()) {
        throw new IllegalArgumentException("the payload ends inside the message-index list");
      }
      byte b = in.get();
      value |= (b & 0x7f) << shift;
      if ((b & 0x80) == 0) {
        return (value >>> 1) ^ -(value & 1);
      }
    }
    throw new IllegalArgumentException("the message-index list is broken");
  }

  private static void writeZigZag(ByteArrayOutputStream out, int value) {
    int v = (value << 1) ^ (value >> 31);
    while ((v & ~0x7f) != 0) {
      out.write((v & 0x7f) | 0x80);
      v >>>= 7;
    }
    out.write(v);
  }
}
