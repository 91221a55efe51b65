package io.nerio.agent.http;

/** One endpoint; it answers through the exchange or throws, and the error table turns the throw into an answer. */
@FunctionalInterface
public interface Handler {
  void handle(Exchange exchange) throws Exception;
}
