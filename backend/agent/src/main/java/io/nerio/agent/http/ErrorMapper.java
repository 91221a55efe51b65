package io.nerio.agent.http;

import com.fasterxml.jackson.core.JacksonException;
import com.fasterxml.jackson.core.JsonParseException;
import com.fasterxml.jackson.core.exc.StreamReadException;
import com.fasterxml.jackson.databind.JsonMappingException;
import com.fasterxml.jackson.databind.exc.MismatchedInputException;
import io.nerio.agent.core.Problem;
import java.util.ArrayList;
import java.util.Collection;
import java.util.List;
import java.util.Map;
import java.util.function.Function;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** The one table from exceptions to answers. Entries are tried in order; the first whose type matches wins. */
public final class ErrorMapper {
  private static final Logger log = LoggerFactory.getLogger(ErrorMapper.class);

  /** Jackson's wording for a field that appears twice in one object. */
  private static final Pattern DUPLICATE = Pattern.compile("^Duplicate field '(.*)'", Pattern.DOTALL);

  private final List<Entry<?>> entries = new ArrayList<>();

  public ErrorMapper() {
    on(Problem.class, e -> e);
    on(JsonParseException.class, ErrorMapper::malformed);
    on(StreamReadException.class, e -> Problem.badRequest("The request body is not valid JSON."));
    on(MismatchedInputException.class, ErrorMapper::mismatched);
    // Reading inside a map or list, the parser's own refusal arrives wrapped.
    on(JsonMappingException.class, e -> e.getCause() instanceof JsonParseException parse ? malformed(parse)
        : Problem.badRequest("The request body does not have the expected form."));
    on(JacksonException.class, e -> Problem.badRequest("The request body is not valid JSON."));
  }

  /** Adds a rule; later features add theirs (Kafka errors, for example) through this. */
  public <T extends Throwable> ErrorMapper on(Class<T> type, Function<T, Problem> rule) {
    entries.add(new Entry<>(type, rule));
    return this;
  }

  public Problem map(Throwable failure) {
    for (Entry<?> entry : entries) {
      Problem mapped = entry.apply(failure);
      if (mapped != null) {
        return mapped;
      }
    }
    log.error("unexpected failure", failure);
    return new Problem(500, "The agent hit an unexpected error. Details are in the agent log.", "Internal error");
  }

  private static Problem malformed(JsonParseException e) {
    Matcher duplicate = DUPLICATE.matcher(e.getOriginalMessage());
    if (duplicate.find()) {
      return Problem.badRequest("The field “" + duplicate.group(1) + "” appears more than once in the request"
          + " body; send each field once.");
    }
    return Problem.badRequest("The request body is not valid JSON.");
  }

  private static Problem mismatched(MismatchedInputException e) {
    String field = e.getPath().stream()
        .map(ref -> ref.getFieldName() != null ? ref.getFieldName() : "[" + ref.getIndex() + "]")
        .collect(Collectors.joining("."));
    if (field.isEmpty()) {
      return Problem.badRequest("The request body must be a JSON object.");
    }
    return Problem.badRequest("The field “" + field + "” must be " + expected(e.getTargetType()) + ".");
  }

  private static String expected(Class<?> type) {
    if (type == null) {
      return "of another type";
    }
    if (CharSequence.class.isAssignableFrom(type) || type.isEnum()) {
      return "text";
    }
    if (type == Boolean.class || type == boolean.class) {
      return "true or false";
    }
    if (type == Integer.class || type == int.class || type == Long.class || type == long.class
        || type == Short.class || type == short.class) {
      return "a whole number";
    }
    if (Number.class.isAssignableFrom(type) || type.isPrimitive()) {
      return "a number";
    }
    if (Collection.class.isAssignableFrom(type) || type.isArray()) {
      return "a list";
    }
    if (Map.class.isAssignableFrom(type) || type.isRecord()) {
      return "an object";
    }
    return "of another type";
  }

  private record Entry<T extends Throwable>(Class<T> type, Function<T, Problem> rule) {
    Problem apply(Throwable failure) {
      return type.isInstance(failure) ? rule.apply(type.cast(failure)) : null;
    }
  }
}
