// The Linux window shell: GTK 3 and WebKitGTK 4.1. Every toolkit call of the shell lives in this file.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "agent/launch.hpp"
#include "agent/log_file.hpp"
#include "agent/supervisor.hpp"
#include "main/asset_server.hpp"
#include "main/bridge.hpp"
#include "main/downloads.hpp"
#include "main/gtk/owned.hpp"
#include "main/launch_log.hpp"
#include "main/reload_policy.hpp"
#include "main/zoom.hpp"
#include "main/window_icon.hpp"
#include "main/window_shell.hpp"

namespace nerio::shell {

using gtk::adopt;
using gtk::Owned;
using gtk::OwnedBoxed;

namespace {

// The web process's memory mark for pressure: at a fifth of it WebKit starts to trim caches, at two fifths it
// trims hard. It never kills the process for it (no kill threshold).
constexpr guint kWebMemoryLimitMiB = 384;

// What the URI scheme handler needs; owned by the web context through its destroy notify, so a request
// arriving during teardown still finds it.
struct SchemeServer {
  assets::AssetServer server;
  std::string origin;
};

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  OwnedBoxed<GError, g_error_free> error(g_error_new_literal(G_IO_ERROR, code, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  const auto& scheme = *static_cast<const SchemeServer*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !is_app_uri(uri, scheme.origin)) {
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, "only " + scheme.origin + " is served");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto response = scheme.server.serve(path != nullptr && *path != '\0' ? path : "/");
  if (!response) {
    finish_with_error(request, G_IO_ERROR_FAILED, std::string("cannot decompress ") + (path ? path : "/"));
    return;
  }

  auto* body = new std::string(std::move(response->body));
  OwnedBoxed<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto reply = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));

  const std::string type(response->content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  if (response->content_security_policy)
    soup_message_headers_replace(headers, "Content-Security-Policy", response->content_security_policy->c_str());
  webkit_uri_scheme_response_set_status(reply.get(), 200, nullptr);
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
  webkit_uri_scheme_response_set_content_type(reply.get(), type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void set_window_icon(GtkWindow* window) {
  const auto png = window_icon_png();
  auto stream = adopt(g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr));
  if (auto icon = adopt(gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr))) gtk_window_set_icon(window, icon.get());
}

// With the launch log on: the console's own steps, posted to a handler that only writes the known step names.
constexpr std::string_view kLaunchHandler = "nerioLaunch";
constexpr std::string_view kLaunchScript = R"js((() => {
  const post = (step) => requestAnimationFrame(() => setTimeout(() => window.webkit.messageHandlers.nerioLaunch.postMessage(step)));
  try {
    new PerformanceObserver((list) => {
      if (list.getEntries().some((e) => e.name === 'first-contentful-paint')) post('console first paint');
    }).observe({ type: 'paint', buffered: true });
  } catch {}
  let startup = false, ready = false;
  const watch = new MutationObserver(() => {
    if (!startup && document.querySelector('app-startup-screen')) { startup = true; post('console start-up screen drawn'); }
    if (!ready && document.querySelector('app-shell')) { ready = true; post('agent ready (console)'); }
    if (document.querySelector('app-cluster-list [aria-label="Clusters"] li')) { post('cluster list drawn'); watch.disconnect(); }
  });
  watch.observe(document, { childList: true, subtree: true });
})();)js";
constexpr std::string_view kPageSteps[] = {"console first paint", "console start-up screen drawn",
                                           "agent ready (console)", "cluster list drawn"};

// Where page_event() delivers: the view while it exists. Read and cleared on the main thread only; other
// threads hold it weakly and reach it through the main loop.
struct PageTarget {
  WebKitWebView* view = nullptr;
  std::string origin;
};

std::string display_name() {
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) return wayland;
  if (const char* x11 = std::getenv("DISPLAY"); x11 && *x11) return x11;
  return {};
}

}  // namespace

struct WindowShell::Impl {
  const AppConfig& config;
  ShellOptions options;
  CommandTable commands;
  SetupStep setup;
  std::string origin;      // the only origin the window may show and the bridge answers
  std::string start_page;  // loaded at start unless WebDriver drives the window
  ManagedState state;
  ReloadPolicy reloads;
  // Also registered as managed state, for the command that cancels a download.
  std::shared_ptr<RunningDownloads> downloads = std::make_shared<RunningDownloads>();
  // Registered under the application id: a second start of Nerio hands over to the first one.
  Owned<GtkApplication> app;
  bool remote = false;  // another instance is the primary one; this start only raises its window

  Owned<WebKitWebContext> context;
  Owned<WebKitUserContentManager> content;
  Owned<WebKitWebView> view;
  GtkWidget* window = nullptr;  // owned by GTK's list of toplevels; cleared by its "destroy"
  std::shared_ptr<PageTarget> page = std::make_shared<PageTarget>();

  explicit Impl(ShellDefinition& definition)
      : config(*definition.config),
        options(definition.options),
        commands(std::move(definition.commands)),
        setup(std::move(definition.setup)) {}

  ~Impl() {
    // No callback may reach this object once teardown has begun.
    page->view = nullptr;
    if (content) g_signal_handlers_disconnect_by_data(content.get(), this);
    if (context) g_signal_handlers_disconnect_by_data(context.get(), this);
    if (view) g_signal_handlers_disconnect_by_data(view.get(), this);
    if (app) g_signal_handlers_disconnect_by_data(app.get(), this);
    if (window != nullptr) {
      g_signal_handlers_disconnect_by_data(window, this);
      gtk_widget_destroy(window);
    }
  }

  void build(const assets::AssetTable& table, WindowShell& shell) {
    // Before GTK starts: the window's class and the desktop's name for the application come from these.
    const std::string identifier(config.identity.identifier);
    const std::string product(config.identity.product_name);
    g_set_prgname(identifier.c_str());
    g_set_application_name(product.c_str());
    // The agent's start (a JVM, the slowest step of a launch) overlaps GTK's own start, the making of the web
    // view and the console's load instead of following them. It needs a display (GDK's connection alone, the
    // cheap part of GTK's start) and no running Nerio, which the bus tells before this start registers.
    if (gdk_init_check(nullptr, nullptr) && !another_instance_running(identifier) && setup)
      std::exchange(setup, nullptr)(shell);
    if (!gtk_init_check(nullptr, nullptr)) {
      const auto name = display_name();
      throw BuildError(name.empty() ? "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set"
                                    : "cannot open the display " + name);
    }

    // A start that lost the race to another one drops its agent with the rest of this shell.
    register_instance(identifier);
    if (remote) return;  // the running instance shows its own window; nothing more is built here
    note_launch_step("display opened");

    // The running Nerio seen above quit in the meantime: this start is the only one after all.
    if (setup) std::exchange(setup, nullptr)(shell);

    const std::string embedded_origin = app_origin(config.scheme, config.host);
    origin = options.dev_server ? origin_of(config.dev_server_url) : embedded_origin;
    start_page = options.dev_server ? std::string(config.dev_server_url)
                                    : embedded_origin + "/" + std::string(config.window.page);

    create_context(table, embedded_origin);
    create_content_manager();
    create_window();
  }

  // Whether another Nerio already owns the application's name on the session bus; false without a bus.
  bool another_instance_running(const std::string& identifier) const {
    if (options.automation || options.dev_server) return false;
    auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));  // the connection GApplication reuses
    if (!bus) return false;
    OwnedBoxed<GVariant, g_variant_unref> owned(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", identifier.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
        nullptr));
    gboolean has_owner = FALSE;
    if (owned) g_variant_get(owned.get(), "(b)", &has_owner);
    return has_owner;
  }

  // Nerio runs once per user. Windows driven by WebDriver and development runs stay independent.
  void register_instance(const std::string& identifier) {
    if (options.automation || options.dev_server) return;
    app = adopt(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app.get()), nullptr, &error)) {
      OwnedBoxed<GError, g_error_free> failure(error);
      std::cerr << "[window] cannot register as the only Nerio of this session ("
                << (failure ? failure->message : "no reason given") << "); a second start opens a second window"
                << std::endl;
      return;
    }
    remote = g_application_get_is_remote(G_APPLICATION(app.get()));
    if (!remote) g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), this);
  }

  void create_context(const assets::AssetTable& table, const std::string& embedded_origin) {
    // WebDriver sessions start clean; a user's window keeps local storage (the theme) between runs.
    Owned<WebKitWebsiteDataManager> data;
    if (options.automation) {
      data = adopt(webkit_website_data_manager_new_ephemeral());
    } else {
      const std::string identifier(config.identity.identifier);
      OwnedBoxed<gchar, g_free> data_dir(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
      OwnedBoxed<gchar, g_free> cache_dir(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
      data = adopt(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                            data_dir.get(), "base-cache-directory",
                                                            cache_dir.get(), nullptr)));
    }
    // The web process trims its caches early and lets go of memory it no longer needs: a single page of forms
    // and tables stays far below these marks, so they only bite when something leaks.
    OwnedBoxed<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free> pressure(
        webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kWebMemoryLimitMiB);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure.get(), 0.2);
    webkit_memory_pressure_settings_set_strict_threshold(pressure.get(), 0.4);
    webkit_memory_pressure_settings_set_poll_interval(pressure.get(), 5.0);
    context = adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                                    "memory-pressure-settings", pressure.get(), nullptr)));
    // One document that stays loaded: no page cache, no large resource cache.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    const std::string scheme(config.scheme);
    auto* server = new SchemeServer{assets::AssetServer(table, config.content_security_policy), embedded_origin};
    webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), serve_request, server,
                                           [](gpointer p) { delete static_cast<SchemeServer*>(p); });
    // Secure: module scripts, crypto and storage behave as on https. CORS-enabled: the page's requests to the
    // agent carry "Origin: nerio://localhost".
    auto* security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    state.manage(downloads);
    g_signal_connect(context.get(), "download-started", G_CALLBACK(on_download_started), this);

    if (options.automation) {
      webkit_web_context_set_automation_allowed(context.get(), TRUE);
      g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }
  }

  void create_content_manager() {
    content = adopt(webkit_user_content_manager_new());
    const std::string allowed = origin + "/*";
    const gchar* allow_list[] = {allowed.c_str(), nullptr};
    OwnedBoxed<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());

    if (launch_log_enabled()) {
      const std::string source(kLaunchScript), name(kLaunchHandler);
      OwnedBoxed<WebKitUserScript, webkit_user_script_unref> steps(
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
      webkit_user_content_manager_add_script(content.get(), steps.get());
      webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), name.c_str(), nullptr);
      g_signal_connect(content.get(), ("script-message-with-reply-received::" + name).c_str(),
                       G_CALLBACK(on_launch_step), this);
    }

    const std::string handler(kMessageHandler);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), handler.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(on_script_message), this);
  }

  void create_window() {
    const auto& def = config.window;
    auto settings = adopt(webkit_settings_new());
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
    webkit_settings_set_enable_developer_extras(settings.get(), options.dev_server);
    // A page of forms and tables gains nothing from GPU compositing; without it the web process needs about
    // 100 MB less and the first paint comes about 200 ms sooner (bench/startup.py).
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    apply_console_settings(settings.get());
    view = gtk::ref_sink(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager", content.get(), "settings",
        settings.get(), "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr)));
    page->view = view.get();
    page->origin = origin;
    g_signal_connect(view.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view.get(), "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const std::string label(def.label), title(def.title);
    gtk_widget_set_name(window, label.c_str());
    gtk_window_set_role(GTK_WINDOW(window), label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    set_window_icon(GTK_WINDOW(window));
    gtk_window_set_default_size(GTK_WINDOW(window), def.width, def.height);
    GdkGeometry minimum{};
    minimum.min_width = def.min_width;
    minimum.min_height = def.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window), def.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), def.decorations);
    if (def.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    if (def.maximized) gtk_window_maximize(GTK_WINDOW(window));
    if (def.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view.get()));
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);
    if (launch_log_enabled()) {
      g_signal_connect(window, "map-event", G_CALLBACK(on_window_mapped), this);
      g_signal_connect(view.get(), "load-changed", G_CALLBACK(on_load_changed), this);
    }
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), this);
  }

  int run(WindowShell& shell, const ExitHandler& on_exit) {
    if (remote) {
      // The primary instance raises its window; the message must leave before this process does.
      g_application_activate(G_APPLICATION(app.get()));
      if (auto* bus = g_application_get_dbus_connection(G_APPLICATION(app.get())))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      std::cout << "[window] Nerio is already running; its window was brought to the front" << std::endl;
      return 0;
    }
    // Signals keep their default action: a shell killed from outside leaves the agent to end when its
    // standard input closes.
    note_launch_step("console load requested");
    if (!options.automation) webkit_web_view_load_uri(view.get(), start_page.c_str());
    if (config.window.visible) gtk_widget_show_all(window);
    if (config.window.focus) gtk_window_present(GTK_WINDOW(window));
    gtk_main();

    if (on_exit) on_exit(shell);
    return 0;
  }

  void quit() {
    if (window != nullptr) {
      gtk_widget_destroy(window);  // its "destroy" ends the loop
    } else if (gtk_main_level() > 0) {
      gtk_main_quit();
    }
  }

  // What the console needs of the web engine, and nothing more: no back-forward page cache for a one-page
  // application, no WebGL, no audio, video, media streams or encrypted media.
  static void apply_console_settings(WebKitSettings* settings) {
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_encrypted_media(settings, FALSE);
  }

  // --- callbacks ---

  static gboolean on_window_mapped(GtkWidget*, GdkEvent*, gpointer) noexcept {
    note_launch_step("window mapped");
    return FALSE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) noexcept {
    if (event == WEBKIT_LOAD_COMMITTED) note_launch_step("console page committed");
    if (event == WEBKIT_LOAD_FINISHED) note_launch_step("console page loaded");
  }

  static gboolean on_launch_step(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer) noexcept {
    if (jsc_value_is_string(value)) {
      OwnedBoxed<char, g_free> text(jsc_value_to_string(value));
      for (const auto step : kPageSteps) {
        if (step == text.get()) note_launch_step(step);
      }
    }
    auto nothing = adopt(jsc_value_new_undefined(jsc_value_get_context(value)));
    webkit_script_message_reply_return_value(reply, nothing.get());
    return TRUE;
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) noexcept {
    auto& self = *static_cast<Impl*>(data);
    // The raw handler is visible to whatever the view shows: answer only the console itself.
    const char* uri = webkit_web_view_get_uri(self.view.get());
    if (uri == nullptr || !is_app_uri(uri, self.origin)) {
      webkit_script_message_reply_return_error_message(reply, "commands are only available to the Nerio console");
      return TRUE;
    }
    std::optional<BridgeCall> call;
    if (jsc_value_is_string(value)) {
      OwnedBoxed<char, g_free> text(jsc_value_to_string(value));
      call = parse_call(text.get());
    }
    if (!call) {
      webkit_script_message_reply_return_error_message(reply, "malformed command message");
      return TRUE;
    }
    CommandReply answer;
    try {
      answer = self.commands.invoke(call->command, self.state, call->args);
    } catch (const std::exception& e) {
      answer = CommandReply::error(std::string("command ") + call->command + " failed: " + e.what());
    }
    if (!answer.ok) {
      webkit_script_message_reply_return_error_message(reply, answer.body.c_str());
      return TRUE;
    }
    auto result = adopt(jsc_value_new_string(jsc_value_get_context(value), answer.body.c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) noexcept {
    auto& self = *static_cast<Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri != nullptr ? uri : "";
    // An export from the agent is saved as a file, written by WebKit as it arrives; the page stays.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE && is_agent_export_uri(target, self.agent_origin())) {
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_download(decision);
      } else {
        webkit_policy_decision_ignore(decision);
        auto started = adopt(webkit_web_view_download_uri(self.view.get(), target.c_str()));
      }
      return TRUE;
    }
    // The console, an empty page, and blob: addresses the console made (its downloads) may load.
    const bool own = is_app_uri(target, self.origin) || is_app_uri(target, "blob:" + self.origin) ||
                     target == "about:blank";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) return FALSE;  // WebKit's default: use it
    // Everything else stays out of the window; a link the user followed opens in the system browser.
    webkit_policy_decision_ignore(decision);
    const bool followed = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                          webkit_navigation_action_is_user_gesture(action);
    if (followed && (target.starts_with("http://") || target.starts_with("https://") || target.starts_with("mailto:"))) {
      GError* error = nullptr;  // nothing to tell the page: the link simply does not open
      gtk_show_uri_on_window(self.window ? GTK_WINDOW(self.window) : nullptr, target.c_str(), GDK_CURRENT_TIME, &error);
      OwnedBoxed<GError, g_error_free> ignored(error);
    }
    return TRUE;
  }

  static void on_view_close(WebKitWebView*, gpointer data) noexcept { static_cast<Impl*>(data)->quit(); }

  static void on_activate(GApplication*, gpointer data) noexcept {
    auto& self = *static_cast<Impl*>(data);
    if (self.window == nullptr) return;
    std::cout << "[window] another start of Nerio brought this window to the front" << std::endl;
    gtk_window_present(GTK_WINDOW(self.window));
  }

  // Ctrl+plus, Ctrl+minus and Ctrl+0 zoom the console, as in a browser.
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
    auto& self = *static_cast<Impl*>(data);
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if ((modifiers & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return FALSE;
    std::optional<ZoomKey> key;
    switch (event->keyval) {
      case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add: key = ZoomKey::in; break;
      case GDK_KEY_minus: case GDK_KEY_underscore: case GDK_KEY_KP_Subtract: key = ZoomKey::out; break;
      case GDK_KEY_0: case GDK_KEY_KP_0: case GDK_KEY_parenright: key = ZoomKey::reset; break;
      default: return FALSE;
    }
    auto* view = self.view.get();
    webkit_web_view_set_zoom_level(view, zoom_after(*key, webkit_web_view_get_zoom_level(view)));
    return TRUE;
  }

  // A web process that dies leaves a blank window: load the console again, unless it keeps dying.
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer data) noexcept {
    auto& self = *static_cast<Impl*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const char* cause = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
    if (!self.reloads.reload_after_crash(ReloadPolicy::Clock::now())) {
      std::cerr << "[window] the console's web process " << cause << " " << self.reloads.crashes_in_row()
                << " times in a row; not reloading it again" << std::endl;
      self.show_plain_message(
          "Nerio's console stopped unexpectedly several times in a row. Close Nerio and start it again.");
      return;
    }
    std::cerr << "[window] the console's web process " << cause << "; reloading the console (" << self.reloads.crashes_in_row()
              << " of " << ReloadPolicy::kReloadsInARow << ")" << std::endl;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && is_app_uri(uri, self.origin)) {
      webkit_web_view_reload(view);
    } else {
      webkit_web_view_load_uri(view, self.start_page.c_str());
    }
  }

  void show_plain_message(const std::string& text) {
    if (window == nullptr) return;
    gtk_container_remove(GTK_CONTAINER(window), GTK_WIDGET(view.get()));  // our own reference keeps the view
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_container_add(GTK_CONTAINER(window), label);
    gtk_widget_show(label);
  }

  static void on_window_destroy(GtkWidget*, gpointer data) noexcept {
    auto& self = *static_cast<Impl*>(data);
    self.window = nullptr;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  // The supervised agent's "http://127.0.0.1:{port}", or nothing before it has a port.
  std::string agent_origin() const {
    const auto* handle = state.try_get<agent::SupervisorHandle>();
    return handle != nullptr ? (*handle)->snapshot().origin.value_or("") : "";
  }

  // What the callbacks of one download know of it; owned by the download object.
  struct DownloadTag {
    DownloadRef ref;
    std::weak_ptr<RunningDownloads> running;
    ProgressThrottle throttle;
    bool failed = false;
  };

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) noexcept {
    auto& self = *static_cast<Impl*>(data);
    auto* tag = new DownloadTag{};
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    tag->ref.url = uri != nullptr ? uri : "";
    tag->running = self.downloads;
    std::shared_ptr<WebKitDownload> held(WEBKIT_DOWNLOAD(g_object_ref(download)), [](WebKitDownload* d) { g_object_unref(d); });
    tag->ref.id = self.downloads->add([held] { webkit_download_cancel(held.get()); });
    g_object_set_data_full(G_OBJECT(download), "nerio-download", tag, [](gpointer p) { delete static_cast<DownloadTag*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "received-data", G_CALLBACK(on_download_received), tag);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), tag);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), tag);
    // At once, before any byte: the page learns the number it can stop the download by.
    tag->throttle.due(ProgressThrottle::Clock::now());
    tell_page(download, download_progress_script(tag->ref, 0));
  }

  static void on_download_received(WebKitDownload* download, guint64, gpointer data) noexcept {
    auto& tag = *static_cast<DownloadTag*>(data);
    if (tag.throttle.due(ProgressThrottle::Clock::now()))
      tell_page(download, download_progress_script(tag.ref, webkit_download_get_received_data_length(download)));
  }

  // The page has no other way to learn where its file went: tell it, so it can say "Saved to ~/Downloads/…".
  static void tell_page(WebKitDownload* download, const std::string& script) noexcept {
    WebKitWebView* page = webkit_download_get_web_view(download);
    if (page == nullptr) return;
    webkit_web_view_evaluate_javascript(page, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  static void on_download_failed(WebKitDownload* download, GError* error, gpointer data) noexcept {
    auto& tag = *static_cast<DownloadTag*>(data);
    // "finished" follows a failure as well; the mark keeps it from also reporting success.
    tag.failed = true;
    // A stopped or broken download leaves no half file behind (its name was a free one, so it is ours).
    if (const gchar* destination = webkit_download_get_destination(download)) {
      OwnedBoxed<gchar, g_free> path(g_filename_from_uri(destination, nullptr, nullptr));
      std::error_code ignored;
      if (path) std::filesystem::remove(path.get(), ignored);
    }
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      tell_page(download, download_stopped_script(tag.ref));
    } else {
      tell_page(download, download_failed_script(tag.ref, error != nullptr ? error->message : "unknown error"));
    }
  }

  static void on_download_finished(WebKitDownload* download, gpointer data) noexcept {
    auto& tag = *static_cast<DownloadTag*>(data);
    if (auto running = tag.running.lock()) running->remove(tag.ref.id);
    if (tag.failed) return;
    const gchar* destination = webkit_download_get_destination(download);
    if (destination == nullptr) return;
    OwnedBoxed<gchar, g_free> path(g_filename_from_uri(destination, nullptr, nullptr));
    if (!path) return;
    tell_page(download, download_progress_script(tag.ref, webkit_download_get_received_data_length(download)));
    tell_page(download, download_saved_script(tag.ref, path.get(), g_get_home_dir()));
  }

  // Like a browser: into the Downloads folder, under a new name when the suggested one is taken.
  static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) noexcept {
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const std::filesystem::path folder = downloads != nullptr ? downloads : g_get_home_dir();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto path = unique_download_path(folder, suggested != nullptr ? suggested : "", [](const auto& candidate) {
      std::error_code error;
      return std::filesystem::exists(std::filesystem::symlink_status(candidate, error));
    });
    OwnedBoxed<gchar, g_free> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (uri) webkit_download_set_destination(download, uri.get());
    return TRUE;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) noexcept {
    auto& self = *static_cast<Impl*>(data);
    OwnedBoxed<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    const std::string product(self.config.identity.product_name);
    webkit_application_info_set_name(info.get(), product.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    const std::string version(self.config.identity.version);
    std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info.get(), major, minor, micro);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
  }

  // WebDriver asks for the browsing context it drives: the one window of the shell.
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) noexcept {
    return static_cast<Impl*>(data)->view.get();
  }
};

std::unique_ptr<WindowShell> WindowShell::build(ShellDefinition definition) {
  auto impl = std::make_unique<Impl>(definition);
  auto& parts = *impl;
  std::unique_ptr<WindowShell> shell(new WindowShell(std::move(impl)));
  parts.build(definition.assets, *shell);
  return shell;
}

WindowShell::WindowShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WindowShell::~WindowShell() = default;

int WindowShell::run(const ExitHandler& on_exit) { return impl_->run(*this, on_exit); }

ManagedState& WindowShell::state() noexcept { return impl_->state; }

std::function<void()> WindowShell::page_event(std::string_view event) const {
  struct Delivery {
    std::weak_ptr<PageTarget> target;
    std::shared_ptr<const std::string> script;
  };
  return [target = std::weak_ptr<PageTarget>(impl_->page),
          script = std::make_shared<const std::string>(page_event_script(event))] {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          const auto& delivery = *static_cast<const Delivery*>(data);
          const auto page = delivery.target.lock();
          if (!page || page->view == nullptr) return G_SOURCE_REMOVE;
          const char* uri = webkit_web_view_get_uri(page->view);
          if (uri == nullptr || !is_app_uri(uri, page->origin)) return G_SOURCE_REMOVE;
          webkit_web_view_evaluate_javascript(page->view, delivery.script->c_str(),
                                              static_cast<gssize>(delivery.script->size()), nullptr, nullptr, nullptr,
                                              nullptr, nullptr);
          return G_SOURCE_REMOVE;
        },
        new Delivery{target, script}, [](gpointer data) { delete static_cast<Delivery*>(data); });
  };
}

std::optional<std::filesystem::path> WindowShell::resource_directory() const { return agent::resource_directory(); }

std::optional<std::filesystem::path> WindowShell::log_directory() const {
  return agent::log_folder(impl_->config.identity.identifier);
}

}  // namespace nerio::shell
