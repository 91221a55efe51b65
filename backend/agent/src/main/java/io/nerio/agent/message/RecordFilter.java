package io.nerio.agent.message;

import com.fasterxml.jackson.core.JsonProcessingException;
import com.fasterxml.jackson.databind.DeserializationFeature;
import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.ObjectMapper;
import dev.cel.common.CelAbstractSyntaxTree;
import dev.cel.common.CelIssue;
import dev.cel.common.CelValidationException;
import dev.cel.common.CelValidationResult;
import dev.cel.common.types.MapType;
import dev.cel.common.types.SimpleType;
import dev.cel.common.values.NullValue;
import dev.cel.compiler.CelCompiler;
import dev.cel.compiler.CelCompilerFactory;
import dev.cel.parser.CelStandardMacro;
import dev.cel.runtime.CelEvaluationException;
import dev.cel.runtime.CelRuntime;
import dev.cel.runtime.CelRuntimeFactory;
import io.nerio.agent.core.Problem;
import java.util.AbstractList;
import java.util.AbstractMap;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.Set;

/**
 * A CEL expression over one record, compiled once per query and evaluated per record. Its variables: {@code key}
 * and {@code value} (the decoded JSON when the text parses as JSON, else the text, else null), {@code headers}
 * (name → the last value's text), {@code partition}, {@code offset}, {@code timestamp} and {@code size}.
 * CEL's {@code matches()} runs on RE2J, so a regular expression costs linear time whatever its form.
 */
final class RecordFilter {
  /**
   * A record's JSON, read as the filter sees it: without the agent's check for repeated names (the last one
   * counts), which costs more than the rest of the parse, but whole (text after the value is not JSON).
   */
  private static final ObjectMapper JSON = new ObjectMapper().enable(DeserializationFeature.FAIL_ON_TRAILING_TOKENS);
  private static final CelCompiler COMPILER = CelCompilerFactory.standardCelCompilerBuilder()
      .setStandardMacros(CelStandardMacro.STANDARD_MACROS)
      .addVar("key", SimpleType.DYN)
      .addVar("value", SimpleType.DYN)
      .addVar("headers", MapType.create(SimpleType.STRING, SimpleType.STRING))
      .addVar("partition", SimpleType.INT)
      .addVar("offset", SimpleType.INT)
      .addVar("timestamp", SimpleType.INT)
      .addVar("size", SimpleType.INT)
      .setResultType(SimpleType.BOOL)
      .build();
  private static final CelRuntime RUNTIME = CelRuntimeFactory.standardCelRuntimeBuilder().build();

  private final CelRuntime.Program program;
  private final boolean usesKey;
  private final boolean usesValue;

  private RecordFilter(CelRuntime.Program program, String expression) {
    this.program = program;
    // Parsing JSON is most of an evaluation's cost: skip the parts the expression never names.
    this.usesKey = expression.contains("key");
    this.usesValue = expression.contains("value");
  }

  /** The compiled expression; one that does not compile is a 400 naming where the error is. */
  static RecordFilter compile(String expression) {
    CelValidationResult result = COMPILER.compile(expression);
    if (result.hasError()) {
      CelIssue issue = result.getErrors().get(0);
      int column = issue.getSourceLocation().getColumn() + 1;
      String where = column > 0 ? " at column " + column : "";
      // The agent declares no container, so CEL's note of the empty one says nothing to the user.
      String message = issue.getMessage().replace(" (in container '')", "");
      throw new Problem(400, "The filter has an error" + where + ": " + message + ".", "Bad filter");
    }
    try {
      CelAbstractSyntaxTree ast = result.getAst();
      return new RecordFilter(RUNTIME.createProgram(ast), expression);
    } catch (CelValidationException | CelEvaluationException e) {
      throw new Problem(400, "The filter cannot be used: " + e.getMessage(), "Bad filter");
    }
  }

  /** Whether the record matches; throws when the expression cannot be evaluated on it. */
  boolean test(MessageRecord record) throws CelEvaluationException {
    Map<String, Object> vars = new HashMap<>(8);
    vars.put("key", usesKey ? parsed(record.key(), record.keyEncoding()) : NullValue.NULL_VALUE);
    vars.put("value", usesValue ? parsed(record.value(), record.valueEncoding()) : NullValue.NULL_VALUE);
    Map<String, String> headers = new HashMap<>();
    for (MessageHeader header : record.headers()) {
      headers.put(header.key(), header.value() == null ? "" : header.value());
    }
    vars.put("headers", headers);
    vars.put("partition", (long) record.partition());
    vars.put("offset", record.offset());
    vars.put("timestamp", record.timestamp());
    vars.put("size", (long) record.serializedValueSize());
    return Boolean.TRUE.equals(program.eval(vars));
  }

  /** JSON as CEL values when the text is JSON, else the text itself; null stays null. */
  private static Object parsed(String text, String encoding) {
    if (text == null || "NULL".equals(encoding)) {
      return NullValue.NULL_VALUE;
    }
    if ("STRING".equals(encoding) && looksLikeJson(text)) {
      try {
        return cel(JSON.readTree(text));
      } catch (JsonProcessingException e) {
        return text;
      }
    }
    return text;
  }

  private static boolean looksLikeJson(String text) {
    for (int i = 0; i < text.length(); i++) {
      char c = text.charAt(i);
      if (!Character.isWhitespace(c)) {
        return c == '{' || c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n';
      }
    }
    return false;
  }

  /**
   * CEL has 64-bit ints, doubles, strings, lists and maps; every JSON integer becomes a long. Objects and arrays
   * are views converted as the expression reaches into them, so a filter on one field does not convert the rest.
   */
  static Object cel(JsonNode node) {
    switch (node.getNodeType()) {
      case OBJECT:
        return new ObjectView(node);
      case ARRAY:
        return new ArrayView(node);
      case STRING:
        return node.textValue();
      case BOOLEAN:
        return node.booleanValue();
      case NUMBER:
        return node.isIntegralNumber() && node.canConvertToLong() ? (Object) node.longValue() : (Object) node.doubleValue();
      default:
        return NullValue.NULL_VALUE;
    }
  }

  private static final class ObjectView extends AbstractMap<String, Object> {
    private final JsonNode node;

    ObjectView(JsonNode node) {
      this.node = node;
    }

    @Override
    public Object get(Object key) {
      JsonNode child = key instanceof String name ? node.get(name) : null;
      return child == null ? null : cel(child);
    }

    @Override
    public boolean containsKey(Object key) {
      return key instanceof String name && node.has(name);
    }

    @Override
    public int size() {
      return node.size();
    }

    @Override
    public Set<Map.Entry<String, Object>> entrySet() {
      Map<String, Object> all = new LinkedHashMap<>();
      node.fields().forEachRemaining(field -> all.put(field.getKey(), cel(field.getValue())));
      return all.entrySet();
    }
  }

  private static final class ArrayView extends AbstractList<Object> {
    private final JsonNode node;

    ArrayView(JsonNode node) {
      this.node = node;
    }

    @Override
    public Object get(int index) {
      return cel(node.get(index));
    }

    @Override
    public int size() {
      return node.size();
    }
  }
}
