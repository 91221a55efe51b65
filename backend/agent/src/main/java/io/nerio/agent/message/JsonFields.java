package io.nerio.agent.message;

import com.fasterxml.jackson.core.JsonFactory;
import com.fasterxml.jackson.core.JsonParseException;
import com.fasterxml.jackson.core.JsonParser;
import com.fasterxml.jackson.core.JsonToken;
import com.fasterxml.jackson.core.io.IOContext;
import com.fasterxml.jackson.core.json.UTF8StreamJsonParser;
import com.fasterxml.jackson.databind.DeserializationFeature;
import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.ObjectReader;
import com.fasterxml.jackson.databind.node.ObjectNode;
import java.io.IOException;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The fields of a JSON key or value that a filter reaches, as a tree of names from the top object: a field is
 * read whole where the expression uses it as a value, or only in the fields below it that the expression names.
 * Reading bytes through it builds those fields and skips the rest, which the parser still checks: what is not
 * one JSON value fails as it would read whole.
 */
final class JsonFields {
  /**
   * JSON as the filter reads it: without the agent's check for repeated names (the last one counts), which costs
   * more than the rest of the parse, but whole (text after the value is not JSON).
   */
  private static final ObjectMapper JSON = new ObjectMapper(new Utf8Factory())
      .enable(DeserializationFeature.FAIL_ON_TRAILING_TOKENS);
  /** One field's value in the middle of a document, read as the whole document would read it. */
  private static final ObjectReader FIELD = JSON.reader().without(DeserializationFeature.FAIL_ON_TRAILING_TOKENS);

  /**
   * Parsers that read bytes as UTF-8, the only form a record's text takes here: Jackson would otherwise guess
   * UTF-16 or UTF-32 from NUL bytes at the start, and skip a byte-order mark, where text read whole does not.
   */
  private static final class Utf8Factory extends JsonFactory {
    @Override
    protected JsonParser _createParser(byte[] data, int offset, int length, IOContext context) {
      return new UTF8StreamJsonParser(context, _parserFeatures, null, _objectCodec,
          _byteSymbolCanonicalizer.makeChild(_factoryFeatures), data, offset, offset + length, false);
    }
  }

  private final Map<String, JsonFields> children = new HashMap<>();
  private boolean whole;

  /** Nothing reached yet; {@link #add} what the expression reaches. */
  JsonFields() {}

  /** Everything: the key or value read whole. */
  static JsonFields whole() {
    JsonFields all = new JsonFields();
    all.whole = true;
    return all;
  }

  /** The expression uses the value at this path of names (none: the whole key or value). */
  void add(List<String> path) {
    JsonFields at = this;
    for (String name : path) {
      if (at.whole) {
        return;
      }
      at = at.children.computeIfAbsent(name, n -> new JsonFields());
    }
    at.whole = true;
    at.children.clear();
  }

  /**
   * The JSON of valid UTF-8 bytes that start as JSON does, with only the reached fields of its top object; throws
   * when the bytes are not one JSON value.
   */
  JsonNode read(byte[] utf8) throws IOException {
    if (whole) {
      return JSON.readTree(utf8);
    }
    try (JsonParser parser = JSON.getFactory().createParser(utf8)) {
      if (parser.nextToken() != JsonToken.START_OBJECT) {
        return JSON.readTree(utf8);
      }
      ObjectNode node = readObject(parser, this);
      if (parser.nextToken() != null) {
        throw new JsonParseException(parser, "text after the JSON value");
      }
      return node;
    }
  }

  /** The object the parser has just opened; a name given twice keeps its last value, as a whole read does. */
  private static ObjectNode readObject(JsonParser parser, JsonFields fields) throws IOException {
    ObjectNode node = JSON.getNodeFactory().objectNode();
    String name;
    while ((name = parser.nextFieldName()) != null) {
      JsonToken token = parser.nextToken();
      JsonFields child = fields.children.get(name);
      if (child == null) {
        parser.skipChildren();
      } else if (!child.whole && token == JsonToken.START_OBJECT) {
        node.set(name, readObject(parser, child));
      } else {
        node.set(name, FIELD.readTree(parser));
      }
    }
    return node;
  }
}
