#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "main/app_config.hpp"
#include "main/command_table.hpp"
#include "main/embedded_files.hpp"
#include "main/managed_state.hpp"

namespace nerio::shell {

class WindowShell;

// Runs once on the main thread while the application is built: after the display is open and the shell knows
// it is the only Nerio of the session, before the web view is made, so the agent starts alongside it.
using SetupStep = std::function<void(WindowShell&)>;
// Runs on the final exit event of the event loop.
using ExitHandler = std::function<void(WindowShell&)>;

struct ShellOptions {
  // Let WebKitWebDriver drive the window; no start page is loaded.
  bool automation = false;
  // Load the console from the development server instead of the embedded files.
  bool dev_server = false;
};

struct ShellDefinition {
  const AppConfig* config = nullptr;
  assets::AssetTable assets;
  CommandTable commands;
  SetupStep setup;
  ShellOptions options;
};

// Building the application failed; the description says why.
class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The native window shell: one window with a web view showing the console, the IPC bridge to the
// command table, managed state for the handlers, and the event loop. One back end per platform
// implements it (Linux: WebKitGTK); nothing outside that back end touches the toolkit.
class WindowShell {
 public:
  // Runs the setup step on the way. Throws BuildError when the application cannot be built (for example, no
  // display); no setup step has run then.
  static std::unique_ptr<WindowShell> build(ShellDefinition definition);

  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;
  ~WindowShell();

  // Loads the console, shows the window and runs the event loop until the application ends; the exit
  // handler runs on the final exit event. Answers the process's exit status.
  int run(const ExitHandler& on_exit);

  ManagedState& state() noexcept;
  // A function that, from any thread, has the page's window dispatch the named DOM event (see page_event_script).
  // It may outlive the shell: once the window is gone it does nothing.
  std::function<void()> page_event(std::string_view event) const;
  // The installed application's resources, when the platform knows where they are.
  std::optional<std::filesystem::path> resource_directory() const;
  // The application's log folder, when a home folder is known.
  std::optional<std::filesystem::path> log_directory() const;

  struct Impl;

 private:
  explicit WindowShell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace nerio::shell
