package io.nerio.agent.kafka;

import io.nerio.agent.core.Problem;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.apache.kafka.clients.admin.AlterConfigOp;
import org.apache.kafka.clients.admin.ConfigEntry;

/**
 * A configuration change as the user asked for it, checked, and as Kafka's operations. A key named in both lists
 * gets the new value: the user replaced an override that was ticked for reset, and a SET replaces it anyway.
 */
public record ConfigChange(Map<String, String> set, Set<String> reset, List<AlterConfigOp> ops) {

  /** {@code example} names a key of the kind the change is about, for the sentence about an empty key. */
  public static ConfigChange of(Map<String, String> set, List<String> reset, String example) {
    Map<String, String> toSet = new LinkedHashMap<>();
    if (set != null) {
      set.forEach((key, value) -> {
        String k = key(key, example);
        if (value == null) {
          throw Problem.badRequest("The setting “" + k + "” has no value; enter one, or reset the setting instead.");
        }
        toSet.put(k, value);
      });
    }
    Set<String> toReset = new LinkedHashSet<>();
    if (reset != null) {
      for (String key : reset) {
        String k = key(key, example);
        if (!toSet.containsKey(k)) {
          toReset.add(k);
        }
      }
    }
    if (toSet.isEmpty() && toReset.isEmpty()) {
      throw Problem.badRequest("The change names no setting to set or reset; there is nothing to apply.");
    }
    List<AlterConfigOp> ops = new ArrayList<>();
    toSet.forEach((k, v) -> ops.add(new AlterConfigOp(new ConfigEntry(k, v), AlterConfigOp.OpType.SET)));
    toReset.forEach(k -> ops.add(new AlterConfigOp(new ConfigEntry(k, null), AlterConfigOp.OpType.DELETE)));
    return new ConfigChange(toSet, toReset, List.copyOf(ops));
  }

  /** The key without surrounding white space; an empty one is a 400. */
  public static String key(String key, String example) {
    String k = key == null ? "" : key.strip();
    if (k.isEmpty()) {
      throw Problem.badRequest("A configuration key is empty; enter a key such as " + example + ".");
    }
    return k;
  }
}
