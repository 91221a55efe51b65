package io.nerio.agent.message;

import com.fasterxml.jackson.databind.JsonNode;
import dev.cel.common.CelAbstractSyntaxTree;
import dev.cel.common.CelIssue;
import dev.cel.common.CelValidationException;
import dev.cel.common.CelValidationResult;
import dev.cel.common.ast.CelConstant;
import dev.cel.common.ast.CelExpr;
import dev.cel.common.navigation.CelNavigableAst;
import dev.cel.common.navigation.CelNavigableExpr;
import dev.cel.common.types.MapType;
import dev.cel.common.types.SimpleType;
import dev.cel.common.values.NullValue;
import dev.cel.compiler.CelCompiler;
import dev.cel.compiler.CelCompilerFactory;
import dev.cel.parser.CelStandardMacro;
import dev.cel.runtime.CelEvaluationException;
import dev.cel.runtime.CelRuntime;
import dev.cel.runtime.CelRuntimeFactory;
import dev.cel.runtime.CelVariableResolver;
import io.nerio.agent.core.Problem;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.AbstractList;
import java.util.AbstractMap;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import org.apache.kafka.clients.consumer.ConsumerRecord;
import org.apache.kafka.common.header.Header;

/**
 * A CEL expression over one record, compiled once per query and evaluated per record on its bytes. Its
 * variables: {@code key} and {@code value} (the decoded JSON when the text parses as JSON, else the text, else
 * null), {@code headers} (name → the last value's text), {@code partition}, {@code offset}, {@code timestamp} and
 * {@code size}.
 * CEL's {@code matches()} runs on RE2J, so a regular expression costs linear time whatever its form.
 */
final class RecordFilter {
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
  /** The parts of the key and the value the expression reaches; parsing JSON is most of an evaluation's cost. */
  private final JsonFields keyFields;
  private final JsonFields valueFields;

  private RecordFilter(CelRuntime.Program program, JsonFields keyFields, JsonFields valueFields) {
    this.program = program;
    this.keyFields = keyFields;
    this.valueFields = valueFields;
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
      return new RecordFilter(RUNTIME.createProgram(ast), reached(ast, "key"), reached(ast, "value"));
    } catch (CelValidationException | CelEvaluationException e) {
      throw new Problem(400, "The filter cannot be used: " + e.getMessage(), "Bad filter");
    }
  }

  /**
   * The fields of {@code variable} the expression reaches: each use of it followed as far as field names lead
   * ({@code value.a.b}, {@code value['a']}); from there on the value is used whole. A comprehension whose own
   * variable has the same name makes all of it needed, since which use means which is not worked out.
   */
  private static JsonFields reached(CelAbstractSyntaxTree ast, String variable) {
    CelNavigableExpr root = CelNavigableAst.fromAst(ast).getRoot();
    boolean shadowed = root.allNodes().anyMatch(n -> n.getKind() == CelExpr.ExprKind.Kind.COMPREHENSION
        && List.of(n.expr().comprehension().iterVar(), n.expr().comprehension().iterVar2(),
            n.expr().comprehension().accuVar()).contains(variable));
    if (shadowed) {
      return JsonFields.whole();
    }
    JsonFields fields = new JsonFields();
    root.allNodes()
        .filter(n -> n.getKind() == CelExpr.ExprKind.Kind.IDENT && n.expr().ident().name().equals(variable))
        .forEach(use -> {
          List<String> path = new ArrayList<>();
          CelNavigableExpr at = use;
          for (Optional<CelNavigableExpr> up = at.parent(); up.isPresent(); up = at.parent()) {
            String name = fieldOf(up.get().expr(), at.expr());
            if (name == null) {
              break;
            }
            path.add(name);
            at = up.get();
          }
          fields.add(path);
        });
    return fields;
  }

  /** The field {@code parent} takes from {@code child} ({@code child.name} or {@code child['name']}), else null. */
  private static String fieldOf(CelExpr parent, CelExpr child) {
    if (parent.getKind() == CelExpr.ExprKind.Kind.SELECT) {
      return parent.select().operand().id() == child.id() ? parent.select().field() : null;
    }
    if (parent.getKind() == CelExpr.ExprKind.Kind.CALL && parent.call().function().equals("_[_]")) {
      List<CelExpr> args = parent.call().args();
      if (args.size() == 2 && args.get(0).id() == child.id() && args.get(1).getKind() == CelExpr.ExprKind.Kind.CONSTANT
          && args.get(1).constant().getKind() == CelConstant.Kind.STRING_VALUE) {
        return args.get(1).constant().stringValue();
      }
    }
    return null;
  }

  /**
   * Whether the record matches, from its bytes: each variable is made only when the expression asks for it, and
   * JSON only in the fields it reaches. Throws when the expression cannot be evaluated on the record.
   */
  boolean test(ConsumerRecord<byte[], byte[]> record) throws CelEvaluationException {
    return Boolean.TRUE.equals(program.eval(new Variables(record)));
  }

  /** One record's variables, each made once, on first use. */
  private final class Variables implements CelVariableResolver {
    private final ConsumerRecord<byte[], byte[]> record;
    private Object key;
    private Object value;
    private Map<String, String> headers;

    Variables(ConsumerRecord<byte[], byte[]> record) {
      this.record = record;
    }

    @Override
    public Optional<Object> find(String name) {
      return Optional.ofNullable(switch (name) {
        case "key" -> key != null ? key : (key = parsed(record.key(), keyFields));
        case "value" -> value != null ? value : (value = parsed(record.value(), valueFields));
        case "headers" -> headers != null ? headers : (headers = headers(record));
        case "partition" -> (long) record.partition();
        case "offset" -> record.offset();
        case "timestamp" -> record.timestamp();
        // Kafka reports -1 for a record without a value; stored, that is no bytes.
        case "size" -> (long) Math.max(0, record.serializedValueSize());
        default -> null;
      });
    }
  }

  /** Header name to the text of its last value ("" for none). */
  private static Map<String, String> headers(ConsumerRecord<byte[], byte[]> record) {
    Map<String, String> headers = new HashMap<>();
    for (Header header : record.headers()) {
      String text = Encoding.read(header.value()).text();
      headers.put(header.key(), text == null ? "" : text);
    }
    return headers;
  }

  /**
   * JSON as CEL values when the bytes are UTF-8 text that parses as JSON, else the text of the bytes as a
   * record shows it (UTF-8, or base64 for other bytes); no bytes is null.
   */
  private static Object parsed(byte[] bytes, JsonFields fields) {
    if (bytes == null) {
      return NullValue.NULL_VALUE;
    }
    if (!Encoding.isUtf8(bytes)) {
      return Encoding.read(bytes).text();
    }
    if (startsAsJson(bytes)) {
      try {
        return cel(fields.read(bytes));
      } catch (IOException e) {
        // not JSON after all: the text
      }
    }
    return new String(bytes, StandardCharsets.UTF_8);
  }

  /** Whether UTF-8 text starts, after JSON's own white space, as a JSON value does. */
  private static boolean startsAsJson(byte[] bytes) {
    for (byte b : bytes) {
      if (b != ' ' && b != '\t' && b != '\n' && b != '\r') {
        return b == '{' || b == '[' || b == '"' || b == '-' || (b >= '0' && b <= '9') || b == 't' || b == 'f' || b == 'n';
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
