package io.nerio.agent.kafka;

import io.nerio.agent.connection.ConnectionSettings;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * The secrets of the connections in use, so that no text the Kafka client reports can carry one into an answer or
 * a log line. A secret is masked whole and also piece by piece (split where a parser would split it), since a
 * client may quote only the part after a line break or a quote.
 */
final class Secrets {
  static final String MASK = "****";
  /** Shorter pieces are too likely to be ordinary words to be worth masking. */
  private static final int MIN_PIECE = 4;
  private static final Map<String, Integer> live = new ConcurrentHashMap<>();

  private Secrets() {}

  static void add(ConnectionSettings settings) {
    for (String value : settings.secrets()) {
      live.merge(value, 1, Integer::sum);
    }
  }

  static void remove(ConnectionSettings settings) {
    for (String value : settings.secrets()) {
      live.computeIfPresent(value, (key, count) -> count > 1 ? count - 1 : null);
    }
  }

  static String scrub(String text) {
    if (text == null || live.isEmpty()) {
      return text;
    }
    List<String> pieces = new ArrayList<>();
    for (String secret : live.keySet()) {
      pieces.add(secret);
      for (String piece : secret.split("[\\x00-\\x20\\x7f\"'\\\\;=]+")) {
        if (piece.length() >= MIN_PIECE) {
          pieces.add(piece);
        }
      }
    }
    pieces.sort(Comparator.comparingInt(String::length).reversed());
    String scrubbed = text;
    for (String piece : pieces) {
      scrubbed = scrubbed.replace(piece, MASK);
    }
    return scrubbed;
  }
}
