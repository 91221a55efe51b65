package io.nerio.agent.http;

/** The body of every answer other than 2xx. */
public record ErrorBody(String message, String error) {}
