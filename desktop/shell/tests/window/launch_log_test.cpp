#include "main/launch_log.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace nerio::shell {
namespace {

TEST(LaunchLog, TheGLibDebugSwitchTurnsItOnWhenItNamesTheShellOrAll) {
  const std::pair<std::string_view, bool> cases[] = {
      {"nerio", true},         {"all", true},           {"GLib nerio", true}, {"WebKit,nerio", true},
      {"", false},             {"GLib", false},         {"nerios", false},    {"xnerio", false},
      {"Gtk, all", true},      {"nerio-debug", false},
  };
  for (const auto& [value, on] : cases) EXPECT_EQ(debug_switch_names_shell(value), on) << '"' << value << '"';
}

}  // namespace
}  // namespace nerio::shell
