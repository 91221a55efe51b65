package io.nerio.agent.message;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.nerio.agent.core.Problem;
import java.io.ByteArrayInputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Supplier;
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
  void keysAndValuesAreTheBytesOfTheirText() throws Exception {
    byte[] emoji = "a😀b".getBytes(StandardCharsets.UTF_8);
    List<Case> cases = List.of(
        new Case("{\"partition\":1,\"offset\":7,\"timestamp\":5,\"key\":\"k\",\"keyEncoding\":\"STRING\",\"value\":\"v\","
            + "\"valueEncoding\":\"STRING\",\"headers\":[],\"serializedValueSize\":1}", utf8("k"), utf8("v")),
        new Case("{\"value\":\"a😀b\",\"key\":\"a\\ud83d\\ude00b\"}", emoji, emoji),
        new Case("{\"valueEncoding\":\"BASE64\",\"value\":\"/wCA\",\"keyEncoding\":\"base64\",\"key\":\"AA==\"}",
            new byte[] {0}, new byte[] {(byte) 0xff, 0, (byte) 0x80}),
        new Case("  {\"extra\":{\"key\":\"no\"},\"value\":\"ключ \\\"q\\\"\\n\",\"key\":\"\"}  ", new byte[0],
            utf8("ключ \"q\"\n")),
        new Case("{\"key\":null,\"keyEncoding\":\"NULL\",\"value\":\"x\",\"valueEncoding\":\"NULL\"}", null, null),
        new Case("\uFEFF{\"value\":\"after a byte order mark\"}", null, utf8("after a byte order mark")));
    List<Object> read = readFile(cases.stream().map(Case::line).toList());
    for (int i = 0; i < cases.size(); i++) {
      ProducerRecord<?, ?> record = (ProducerRecord<?, ?>) read.get(i);
      assertArrayEquals(cases.get(i).key(), (byte[]) record.key(), cases.get(i).line());
      assertArrayEquals(cases.get(i).value(), (byte[]) record.value(), cases.get(i).line());
    }
  }

  @Test
  void badTextIsRefusedWithItsSentence() throws Exception {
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
        new String[] {"{\"value\":\"v\",\"valueEncoding\":\"HEX\"}", "The value encoding “HEX” is not known"},
        // A record split over two lines is two bad lines, not one record.
        new String[] {"{\"key\":\"a\",", "The line is not valid JSON (column 12)."},
        new String[] {"\"value\":\"b\"}", "The line is not a JSON object; each line holds one record."},
        new String[] {"{\"value\":\"v\"} {\"value\":\"w\"}", "The line holds more than one JSON value"},
        new String[] {"{\"value\":\"v\"} x", "The line is not valid JSON (column"},
        new String[] {"{\"value\":\"v\"}}", "The line is not valid JSON (column"});
    List<Object> read = readFile(cases.stream().map(c -> c[0]).toList());
    for (int i = 0; i < cases.size(); i++) {
      String[] c = cases.get(i);
      assertTrue(read.get(i) instanceof String sentence && sentence.startsWith(c[1]), c[0] + ": " + read.get(i));
    }
  }

  /**
   * Each line's record, or the sentence it is refused with, read as an import reads them: lines in place in the
   * stream's chunks, through one parser per chunk. The same as each line read alone, whether the lines follow one
   * another or have good lines and empty lines between them.
   */
  private static List<Object> readFile(List<String> lines) throws Exception {
    List<Object> adjacent = readFile(lines, false);
    List<String> described = readFile(lines, true).stream().map(ImportLineTest::describe).toList();
    assertEquals(adjacent.stream().map(ImportLineTest::describe).toList(), described);
    return adjacent;
  }

  private static List<Object> readFile(List<String> lines, boolean goodBetween) throws Exception {
    StringBuilder file = new StringBuilder();
    for (String line : lines) {
      file.append(line).append(goodBetween ? "\n{\"value\":\"good\"}\n\n" : "\n");
    }
    LineReader reader = new LineReader(new ByteArrayInputStream(utf8(file.toString())), 1024 * 1024);
    ImportLine.Reader inRuns = new ImportLine.Reader();
    ImportLine.Reader alone = new ImportLine.Reader();
    List<Object> read = new ArrayList<>();
    while (reader.next()) {
      if (reader.length() == 0) {
        continue;
      }
      Object inRun = record(() -> inRuns.read(reader.bytes(), reader.offset(), reader.length(), reader.chunks(),
          reader.end()));
      Object byItself = record(() -> alone.read(reader.bytes(), reader.offset(), reader.length(), 0, -1));
      assertEquals(describe(byItself), describe(inRun), "line " + reader.number());
      if (goodBetween && reader.number() % 3 == 2) {
        assertArrayEquals(utf8("good"), (byte[]) ((ProducerRecord<?, ?>) inRun).value(), "line " + reader.number());
      } else {
        read.add(inRun);
      }
    }
    assertEquals(lines.size(), read.size());
    return read;
  }

  private static Object record(Supplier<ImportLine> line) {
    try {
      return line.get().record(TARGET, false);
    } catch (Problem e) {
      return e.sentence();
    }
  }

  private static String describe(Object read) {
    return read instanceof ProducerRecord<?, ?> record
        ? Arrays.toString((byte[]) record.key()) + " " + Arrays.toString((byte[]) record.value()) : read.toString();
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
