package io.nerio.agent.topic;

import io.nerio.agent.http.ApiException;
import java.util.regex.Pattern;

/** Kafka's rule for topic names, checked before anything is sent to the cluster. */
final class TopicNames {
  static final int MAX_LENGTH = 249;
  private static final Pattern LEGAL = Pattern.compile("[A-Za-z0-9._-]+");

  private TopicNames() {}

  /** The name, trimmed, or a 400 saying what is wrong with it; {@code what} names the field for the user. */
  static String require(String name, String what) {
    String trimmed = name == null ? "" : name.strip();
    if (trimmed.isEmpty()) {
      throw ApiException.badRequest("The " + what + " is missing. Enter a topic name.");
    }
    if (trimmed.length() > MAX_LENGTH) {
      throw ApiException.badRequest("The " + what + " is " + trimmed.length() + " characters long; Kafka allows at most "
          + MAX_LENGTH + ". Choose a shorter name.");
    }
    if (trimmed.equals(".") || trimmed.equals("..")) {
      throw ApiException.badRequest("“" + trimmed + "” cannot be a topic name. Choose another name.");
    }
    if (!LEGAL.matcher(trimmed).matches()) {
      throw ApiException.badRequest("“" + trimmed + "” is not a valid topic name: use only letters, digits, '.', '_'"
          + " and '-'.");
    }
    return trimmed;
  }
}
