package io.nerio.agent.broker;

import io.nerio.agent.core.Problem;

/** Broker ids and partition numbers as they come from a path or a body. */
final class BrokerIds {
  private BrokerIds() {}

  static int parse(String raw, String what) {
    try {
      int id = Integer.parseInt(raw.strip());
      if (id >= 0) {
        return id;
      }
    } catch (NumberFormatException | NullPointerException e) {
      // answered below
    }
    throw Problem.badRequest("The " + what + " “" + raw + "” is not a whole number of 0 or more.");
  }

  static int require(Integer value, String what) {
    if (value == null || value < 0) {
      throw Problem.badRequest("The " + what + " is missing or below 0; enter a whole number of 0 or more.");
    }
    return value;
  }
}
