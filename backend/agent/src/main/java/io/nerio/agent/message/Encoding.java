package io.nerio.agent.message;

import com.google.common.base.Utf8;
import io.nerio.agent.core.Problem;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Base64;
import java.util.Locale;

/** How text stands for Kafka's bytes, both ways. Decoding is strict: nothing is replaced or guessed. */
enum Encoding {
  STRING,
  BASE64,
  NULL;

  /** Bytes as read from Kafka, in their text form. */
  record Text(String text, Encoding encoding) {}

  private static final Base64.Encoder BASE64_ENCODER = Base64.getEncoder();
  private static final Base64.Decoder BASE64_DECODER = Base64.getDecoder();

  /** STRING when the bytes are valid UTF-8, else BASE64; NULL for no bytes at all. */
  static Text read(byte[] bytes) {
    if (bytes == null) {
      return new Text(null, NULL);
    }
    String text = utf8(bytes);
    return text != null ? new Text(text, STRING) : new Text(BASE64_ENCODER.encodeToString(bytes), BASE64);
  }

  /** The text of valid UTF-8, or null when the bytes are not (no replacement characters). */
  static String utf8(byte[] bytes) {
    return isUtf8(bytes) ? new String(bytes, StandardCharsets.UTF_8) : null;
  }

  /**
   * Whether the bytes are well-formed UTF-8 as Unicode defines it (no overlong forms, no surrogates), which is
   * what the JDK's strict decoder accepts. Most text is ASCII, and is checked eight bytes at a time.
   */
  static boolean isUtf8(byte[] bytes) {
    return isAscii(bytes) || Utf8.isWellFormed(bytes);
  }

  private static final VarHandle LONGS = MethodHandles.byteArrayViewVarHandle(long[].class, ByteOrder.LITTLE_ENDIAN);

  /** Whether every byte is ASCII (below 0x80). */
  static boolean isAscii(byte[] bytes) {
    int i = 0;
    for (int last = bytes.length - Long.BYTES; i <= last; i += Long.BYTES) {
      if (((long) LONGS.get(bytes, i) & 0x8080808080808080L) != 0) {
        return false;
      }
    }
    for (; i < bytes.length; i++) {
      if (bytes[i] < 0) {
        return false;
      }
    }
    return true;
  }

  /**
   * The encoding a request names; {@code fallback} when it names none. {@code what} is the field in the
   * user's words ("key", "value", "header “h”").
   */
  static Encoding named(String name, Encoding fallback, String what) {
    if (name == null) {
      return fallback;
    }
    // The spelling every export writes, without the trimming and case folding below (an import reads millions).
    switch (name) {
      case "STRING":
        return STRING;
      case "BASE64":
        return BASE64;
      case "NULL":
        return NULL;
      default:
        break;
    }
    try {
      return valueOf(name.trim().toUpperCase(Locale.ROOT));
    } catch (IllegalArgumentException e) {
      throw Problem.badRequest("The " + what + " encoding “" + name + "” is not known; use STRING, BASE64 or NULL.");
    }
  }

  /** The bytes a request's text stands for; null for NULL or for no text. */
  byte[] bytes(String text, String what) {
    if (this == NULL || text == null) {
      return null;
    }
    if (this == BASE64) {
      return base64(text, what);
    }
    if (!hasSurrogates(text)) {
      return text.getBytes(StandardCharsets.UTF_8); // nothing in it can be unpaired
    }
    try {
      ByteBuffer encoded = StandardCharsets.UTF_8.newEncoder()
          .onMalformedInput(CodingErrorAction.REPORT)
          .onUnmappableCharacter(CodingErrorAction.REPORT)
          .encode(CharBuffer.wrap(text));
      byte[] bytes = new byte[encoded.remaining()];
      encoded.get(bytes);
      return bytes;
    } catch (CharacterCodingException e) {
      throw unpaired(what);
    }
  }

  private static Problem unpaired(String what) {
    return Problem.badRequest("The " + what + " is not valid text: it holds an unpaired surrogate character.");
  }

  private static boolean hasSurrogates(String text) {
    for (int i = 0; i < text.length(); i++) {
      if (Character.isSurrogate(text.charAt(i))) {
        return true;
      }
    }
    return false;
  }

  /** Stands for text that holds an unpaired surrogate character, which has no UTF-8: see {@link #fromUtf8}. */
  static final byte[] UNPAIRED = new byte[0];

  /**
   * The bytes a request's text stands for, given as the text's UTF-8 ({@link #UNPAIRED} when it has none); null for
   * NULL or for no text. The same answers and refusals as {@link #bytes(String, String)}.
   */
  byte[] fromUtf8(byte[] utf8, String what) {
    if (this == NULL || utf8 == null) {
      return null;
    }
    if (this == BASE64) {
      // Base64 is ASCII, so its UTF-8 is its text; an unpaired surrogate is not base64 either.
      byte[] bytes = utf8 == UNPAIRED ? null : base64(utf8);
      if (bytes == null) {
        throw notBase64(what);
      }
      return bytes;
    }
    if (utf8 == UNPAIRED) {
      throw unpaired(what);
    }
    return utf8;
  }

  /** Standard base64 with padding and nothing else: no line breaks, no URL-safe letters, no loose bits. */
  private static byte[] base64(String text, String what) {
    byte[] bytes;
    try {
      bytes = BASE64_DECODER.decode(text);
    } catch (IllegalArgumentException e) {
      bytes = null;
    }
    if (bytes == null || !BASE64_ENCODER.encodeToString(bytes).equals(text)) {
      throw notBase64(what);
    }
    return bytes;
  }

  /** The bytes of base64 given as ASCII, or null unless it is exactly the standard form. */
  private static byte[] base64(byte[] ascii) {
    byte[] bytes;
    try {
      bytes = BASE64_DECODER.decode(ascii);
    } catch (IllegalArgumentException e) {
      return null;
    }
    return Arrays.equals(BASE64_ENCODER.encode(bytes), ascii) ? bytes : null;
  }

  private static Problem notBase64(String what) {
    return Problem.badRequest("The " + what + " is not valid base64. Use the standard alphabet (A–Z, a–z, 0–9,"
        + " + and /) with = padding to a multiple of four characters, without spaces or line breaks.");
  }
}
