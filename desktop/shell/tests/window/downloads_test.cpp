#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "main/downloads.hpp"

namespace nerio::shell {
namespace {

TEST(DownloadPath, TakesTheSuggestedNameOrTheFirstFreeNumberedOne) {
  const std::filesystem::path folder = "/home/u/Downloads";
  struct Case {
    std::string_view suggested;
    std::set<std::string> taken;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"audit-p0-o42.txt", {}, "audit-p0-o42.txt"},
      {"audit-p0-o42.txt", {"audit-p0-o42.txt"}, "audit-p0-o42 (1).txt"},
      {"audit-p0-o42.txt", {"audit-p0-o42.txt", "audit-p0-o42 (1).txt"}, "audit-p0-o42 (2).txt"},
      {"events.tar.gz", {"events.tar.gz"}, "events.tar (1).gz"},
      {"README", {"README"}, "README (1)"},
      {".profile", {".profile"}, ".profile (1)"},
      {"../../etc/passwd", {}, "passwd"},
      {"a\\b.txt", {}, "b.txt"},
      {"", {}, "download"},
      {"..", {}, "download"},
  };
  for (const auto& c : cases) {
    const auto path = unique_download_path(folder, c.suggested, [&](const std::filesystem::path& p) {
      return p.parent_path() == folder && c.taken.contains(p.filename().string());
    });
    EXPECT_EQ(path, folder / c.expected) << c.suggested;
  }
}

}  // namespace
}  // namespace nerio::shell
