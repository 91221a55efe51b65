package io.nerio.agent.message;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.core.Problem;
import java.io.ByteArrayInputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import org.apache.kafka.clients.producer.ProducerRecord;
import org.junit.jupiter.api.Test;

/**
 * A line's key and value are read from the parser straight to bytes, and lines are read in place from the stream's
 * chunks: the bytes must be exactly those of the text, whatever the field order, escapes or characters.
 */
class ImportLineTest {
  private static final ImportLine.Target TARGET = new ImportLine.Target("t", 3, false);

  private record Case(String line, byte[] key, byte[] value) {}

  @Test
  void keysAndValuesAreTheBytesOfTheirText() {
    byte[] emoji = "a😀b".getBytes(StandardCharsets.UTF_8);
    List<Case> cases = List.of(
        new Case("{\"partition\":1,\"offset\":7,\"timestamp\":5,\"key\":\"k\",\"keyEncoding\":\"STRING\",\"value\":\"v\","
            + "\"valueEncoding\":\"STRING\",\"headers\":[],\"serializedValueSize\":1}", utf8("k"), utf8("v")),
        new Case("{\"value\":\"a😀b\",\"key\":\"a\\ud83d\\ude00b\"}", emoji, emoji),
        new Case("{\"valueEncoding\":\"BASE64\",\"value\":\"/wCA\",\"keyEncoding\":\"base64\",\"key\":\"AA==\"}",
            new byte[] {0}, new byte[] {(byte) 0xff, 0, (byte) 0x80}),
        new Case("{\"extra\":{\"key\":\"no\"},\"value\":\"ключ \\\"q\\\"\\n\",\"key\":\"\"}", new byte[0],
            utf8("ключ \"q\"\n")),
        new Case("{\"key\":null,\"keyEncoding\":\"NULL\",\"value\":\"x\",\"valueEncoding\":\"NULL\"}", null, null));
    ImportLine.Reader reader = new ImportLine.Reader();
    for (Case c : cases) {
      byte[] line = utf8("  " + c.line());
      ProducerRecord<byte[], byte[]> record = reader.read(line, 2, line.length - 2).record(TARGET, false);
      assertArrayEquals(c.key(), record.key(), c.line());
      assertArrayEquals(c.value(), record.value(), c.line());
    }
  }

  @Test
  void badTextIsRefusedWithItsSentence() {
    String base64 = "is not valid base64. Use the standard alphabet";
    List<String[]> cases = List.of(
        new String[] {"{\"value\":\"a\\ud800b\"}", "The value is not valid text: it holds an unpaired surrogate"},
        new String[] {"{\"key\":\"\\udc00\",\"value\":\"v\"}", "The key is not valid text: it holds an unpaired"},
        new String[] {"{\"value\":\"\\ud800\",\"valueEncoding\":\"BASE64\"}", "The value " + base64},
        new String[] {"{\"value\":\"/wC\",\"valueEncoding\":\"BASE64\"}", "The value " + base64},
        new String[] {"{\"value\":\"/x==\",\"valueEncoding\":\"BASE64\"}", "The value " + base64},
        new String[] {"{\"value\":\"/w C=\",\"valueEncoding\":\"BASE64\"}", "The value " + base64},
        new String[] {"{\"key\":\"k\",\"value\":\"v\",\"key\":\"k\"}", "The field “key” appears more than once"},
        new String[] {"{\"value\":1}", "The field “value” of the line must be text."},
        new String[] {"{\"value\":\"v\",\"valueEncoding\":\"HEX\"}", "The value encoding “HEX” is not known"});
    ImportLine.Reader reader = new ImportLine.Reader();
    for (String[] c : cases) {
      byte[] line = utf8(c[0]);
      Problem problem = assertThrows(Problem.class, () -> reader.read(line, 0, line.length).record(TARGET, false), c[0]);
      assertTrue(problem.sentence().startsWith(c[1]), c[0] + ": " + problem.sentence());
    }
  }

  @Test
  void linesAreFoundWhereverTheirEndsFall() throws Exception {
    // Lines of every length up to past a word, so that each end of line falls at each place of an 8-byte word and
    // some lines span the reader's chunks.
    StringBuilder file = new StringBuilder();
    List<String> expected = new ArrayList<>();
    for (int i = 0; file.length() < 200_000; i++) {
      String line = "x".repeat(i % 23) + (i % 1000 == 999 ? "y".repeat(70_000) : "");
      expected.add(line);
      file.append(line).append(i % 5 == 0 ? "\r\n" : "\n");
    }
    LineReader lines = new LineReader(new ByteArrayInputStream(utf8(file.toString())), 1024 * 1024);
    List<String> read = new ArrayList<>();
    while (lines.next()) {
      read.add(new String(lines.bytes(), lines.offset(), lines.length(), StandardCharsets.UTF_8));
    }
    assertEquals(expected, read);
  }

  private static byte[] utf8(String text) {
    return text.getBytes(StandardCharsets.UTF_8);
  }
}
