#pragma once

#include <string_view>

namespace nerio::shell {

struct AppIdentity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;  // also names the log and data folders
  std::string_view description;
};

// The one window, created by the window shell from this definition at start-up.
struct WindowDefinition {
  std::string_view label;
  std::string_view page;  // below the embedded files
  std::string_view title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool center = false;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool file_drop = true;
};

struct AppConfig {
  AppIdentity identity;
  WindowDefinition window;
  // The policy of every HTML response; the script hashes of the build are added to script-src.
  std::string_view content_security_policy;
  // The console's own URL scheme and host: the page's origin is "{scheme}://{host}".
  std::string_view scheme;
  std::string_view host;
  // Loaded instead of the embedded files in development runs.
  std::string_view dev_server_url;
};

inline constexpr AppConfig kAppConfig{
    .identity =
        {
            .product_name = "Nerio",
            .version = "0.3.0",
            .identifier = "io.nerio.desktop",
            .description = "Nerio — native desktop client for Apache Kafka, bundling the local Nerio agent",
        },
    .window =
        {
            .label = "main",
            .page = "index.html",
            .title = "Nerio",
            .width = 1280,
            .height = 820,
            .min_width = 940,
            .min_height = 600,
        },
    .content_security_policy =
        "default-src 'self'; connect-src 'self' http: https: ws: wss:; img-src 'self' data:; "
        "style-src 'self' 'unsafe-inline'; font-src 'self' data:; script-src 'self'",
    .scheme = "nerio",
    .host = "localhost",
    .dev_server_url = "http://localhost:4200/",
};

}  // namespace nerio::shell
