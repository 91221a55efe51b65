package io.nerio.agent.message;

import io.nerio.agent.core.Problem;
import java.util.Locale;

/**
 * What the lines of an import are and where their records go. {@code plainValues}: each line is a value's text,
 * without key; otherwise each line is one exported {@link MessageRecord}. {@code keepPartition}: each record goes
 * to the partition its line names; otherwise the producer chooses.
 */
public record ImportOptions(boolean keepPartition, boolean plainValues) {
  /** From the query keys {@code lines} (absent for records, or "values") and {@code keepPartition}. */
  public static ImportOptions of(String lines, boolean keepPartition) {
    boolean values;
    if (lines == null || lines.isBlank()) {
      values = false;
    } else if (lines.trim().toLowerCase(Locale.ROOT).equals("values")) {
      values = true;
    } else {
      throw Problem.badRequest("The lines “" + lines + "” are not known: leave out “lines” for exported records,"
          + " or use lines=values for one value per line.");
    }
    if (values && keepPartition) {
      throw Problem.badRequest("Plain values name no partition, so keepPartition cannot be used with lines=values.");
    }
    return new ImportOptions(keepPartition, values);
  }
}
