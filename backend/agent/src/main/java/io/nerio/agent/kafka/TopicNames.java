package io.nerio.agent.kafka;

import io.nerio.agent.core.Problem;
import java.util.regex.Pattern;

/**
 * Kafka's rule for topic names, checked as given before anything is sent to a cluster. A name is never trimmed
 * or otherwise changed: one that does not pass is refused, so the topic made is always the one asked for.
 */
public final class TopicNames {
  public static final int MAX_LENGTH = 249;
  private static final Pattern LEGAL = Pattern.compile("[A-Za-z0-9._-]+");
  private static final String RULE = "use only letters, digits, '.', '_' and '-', at most " + MAX_LENGTH
      + " characters, and not “.” or “..”";
  /** Long enough to recognise a name in a sentence, short enough to keep an answer small. */
  private static final int SHOWN = 80;

  private TopicNames() {}

  /** A name from a request body, or a 400; {@code what} names the field for the user. */
  public static String require(String name, String what) {
    if (name == null || name.isBlank()) {
      throw Problem.badRequest("The " + what + " is missing. Enter a topic name.");
    }
    return check(name);
  }

  /** A name from a path or a list, unchanged, or a 400 “…” is not a valid topic name with the rule. */
  public static String check(String name) {
    String problem;
    if (name == null || name.isEmpty()) {
      problem = "it is empty; ";
    } else if (!LEGAL.matcher(name).matches() || name.equals(".") || name.equals("..")) {
      problem = "";
    } else if (name.length() > MAX_LENGTH) {
      problem = "it has " + name.length() + " characters; ";
    } else {
      return name;
    }
    throw Problem.badRequest("“" + shown(name) + "” is not a valid topic name: " + problem + RULE + ".");
  }

  /**
   * Names beginning with "__" are kept for Kafka's own topics (group offsets, transactions, share groups).
   * Nerio treats them as internal whether or not the cluster lists them so.
   */
  public static boolean isReserved(String name) {
    return name.startsWith("__");
  }

  /** A change Nerio does not make to one of Kafka's own topics; {@code doesNot} says which ("delete or rename it"). */
  public static Problem internal(String topic, String doesNot) {
    return new Problem(403, topic + " is one of Kafka's internal topics; Nerio does not " + doesNot + ".",
        "Internal topic");
  }

  /** The name for a sentence: invisible and line-breaking characters as code points, a long name cut short. */
  private static String shown(String name) {
    if (name == null) {
      return "";
    }
    StringBuilder out = new StringBuilder();
    name.codePoints().limit(SHOWN).forEach(c -> {
      int type = Character.getType(c);
      if (Character.isISOControl(c) || type == Character.FORMAT || type == Character.LINE_SEPARATOR
          || type == Character.PARAGRAPH_SEPARATOR) {
        out.append(String.format("U+%04X", c));
      } else {
        out.appendCodePoint(c);
      }
    });
    return name.codePointCount(0, name.length()) > SHOWN ? out.append('…').toString() : out.toString();
  }
}
