package io.nerio.agent.schema;

import com.google.protobuf.Descriptors.Descriptor;
import com.google.protobuf.Descriptors.FileDescriptor;
import com.squareup.wire.schema.internal.parser.MessageElement;
import com.squareup.wire.schema.internal.parser.ProtoFileElement;
import com.squareup.wire.schema.internal.parser.TypeElement;
import java.util.ArrayList;
import java.util.List;

/** A registry schema parsed once, with its references resolved, ready to read and write records. */
sealed interface ParsedSchema {
  SchemaFormat format();

  /** The reader is made once per schema: it caches how to read the schema, per thread. */
  record Avro(org.apache.avro.Schema schema, org.apache.avro.generic.GenericDatumReader<Object> reader)
      implements ParsedSchema {
    Avro(org.apache.avro.Schema schema) {
      this(schema, new org.apache.avro.generic.GenericDatumReader<>(schema));
    }

    public SchemaFormat format() {
      return SchemaFormat.AVRO;
    }
  }

  record Json(com.networknt.schema.Schema validator) implements ParsedSchema {
    public SchemaFormat format() {
      return SchemaFormat.JSON_SCHEMA;
    }
  }

  /**
   * A .proto file: the parsed text, in the order it declares its messages (the order the wire format's message
   * indexes count in), and the descriptors built from it.
   */
  record Protobuf(ProtoFileElement file, FileDescriptor descriptor) implements ParsedSchema {
    public SchemaFormat format() {
      return SchemaFormat.PROTOBUF;
    }

    /** The message a wire-format index list names, or null when the list points past the declared messages. */
    Descriptor message(int[] indexes) {
      List<MessageElement> level = messages(file.getTypes());
      Descriptor found = null;
      for (int index : indexes) {
        if (index < 0 || index >= level.size()) {
          return null;
        }
        MessageElement element = level.get(index);
        found = found == null
            ? descriptor.findMessageTypeByName(element.getName())
            : found.findNestedTypeByName(element.getName());
        if (found == null) {
          return null;
        }
        level = messages(element.getNestedTypes());
      }
      return found;
    }

    /** The index list that names a message by its full name, or null when the file declares no such message. */
    int[] indexes(String fullName) {
      String pkg = file.getPackageName();
      String relative = pkg != null && !pkg.isEmpty() && fullName.startsWith(pkg + ".")
          ? fullName.substring(pkg.length() + 1) : fullName;
      List<Integer> path = new ArrayList<>();
      List<MessageElement> level = messages(file.getTypes());
      for (String name : relative.split("\\.")) {
        int i = 0;
        while (i < level.size() && !level.get(i).getName().equals(name)) {
          i++;
        }
        if (i == level.size()) {
          return null;
        }
        path.add(i);
        level = messages(level.get(i).getNestedTypes());
      }
      return path.stream().mapToInt(Integer::intValue).toArray();
    }

    /** The full names of the top-level messages, in declared order. */
    List<String> messageNames() {
      String pkg = file.getPackageName();
      return messages(file.getTypes()).stream()
          .map(m -> pkg == null || pkg.isEmpty() ? m.getName() : pkg + "." + m.getName())
          .toList();
    }

    private static List<MessageElement> messages(List<TypeElement> types) {
      return types.stream().filter(MessageElement.class::isInstance).map(MessageElement.class::cast).toList();
    }
  }
}
