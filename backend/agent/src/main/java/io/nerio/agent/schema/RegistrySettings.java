package io.nerio.agent.schema;

import java.net.URI;
import java.util.Locale;

/**
 * How to reach a connection's schema registry. A null truststore location means the connection's own trust store,
 * which the caller passes beside these settings. Secrets never appear in {@link #toString()}.
 */
public record RegistrySettings(
    String url,
    Auth auth,
    String username,
    String password,
    String token,
    String truststoreLocation,
    String truststorePassword) {

  public enum Auth { NONE, BASIC, BEARER }

  public RegistrySettings {
    auth = auth == null ? Auth.NONE : auth;
  }

  public static RegistrySettings open(String url) {
    return new RegistrySettings(url, Auth.NONE, null, null, null, null, null);
  }

  /**
   * The registry's base address, checked: http or https, a host, and no user name, query or fragment in it (a
   * password in the address would be shown wherever the address is). Throws a 400 problem otherwise.
   */
  public URI baseUri() {
    if (url == null || url.isBlank()) {
      throw RegistryException.badSettings("The schema registry needs a URL.");
    }
    URI uri;
    try {
      uri = new URI(url.strip());
    } catch (Exception e) {
      throw RegistryException.badSettings("The schema registry URL is not a valid address.");
    }
    String scheme = uri.getScheme() == null ? "" : uri.getScheme().toLowerCase(Locale.ROOT);
    if (!scheme.equals("http") && !scheme.equals("https")) {
      throw RegistryException.badSettings("The schema registry URL must start with http:// or https://.");
    }
    if (uri.getHost() == null) {
      throw RegistryException.badSettings("The schema registry URL has no host.");
    }
    if (uri.getRawUserInfo() != null) {
      throw RegistryException.badSettings(
          "The schema registry URL must not hold a user name or password; use basic authentication instead.");
    }
    if (uri.getRawQuery() != null || uri.getRawFragment() != null) {
      throw RegistryException.badSettings("The schema registry URL must not have a query or a fragment.");
    }
    String path = uri.getRawPath() == null ? "" : uri.getRawPath();
    return URI.create(scheme + "://" + uri.getRawAuthority() + (path.endsWith("/") ? path : path + "/"));
  }

  /** The checked Authorization header value, or null for none. */
  String authorization() {
    switch (auth) {
      case BASIC -> {
        if (blank(username) || password == null) {
          throw RegistryException.badSettings("Basic authentication to the schema registry needs a user name and a password.");
        }
        if (username.indexOf(':') >= 0) {
          throw RegistryException.badSettings("The schema registry user name must not contain a colon.");
        }
        String pair = username + ":" + password;
        headerSafe(pair);
        return "Basic " + java.util.Base64.getEncoder().encodeToString(pair.getBytes(java.nio.charset.StandardCharsets.UTF_8));
      }
      case BEARER -> {
        if (blank(token)) {
          throw RegistryException.badSettings("Bearer authentication to the schema registry needs a token.");
        }
        headerSafe(token);
        return "Bearer " + token.strip();
      }
      default -> {
        return null;
      }
    }
  }

  /** No value may end the header line early. */
  private static void headerSafe(String value) {
    if (value.chars().anyMatch(c -> c < 0x20 || c == 0x7f)) {
      throw RegistryException.badSettings(
          "The schema registry credentials contain a line break or another control character.");
    }
  }

  private static boolean blank(String s) {
    return s == null || s.isBlank();
  }

  @Override
  public String toString() {
    return "RegistrySettings[" + url + ", " + auth + ", " + username + ", " + truststoreLocation + "]";
  }
}
