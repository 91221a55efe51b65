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

TEST(DownloadNotice, TellsThePageWhereTheFileWentAsJson) {
  const std::filesystem::path home = "/home/u";
  struct Case {
    std::filesystem::path saved;
    std::string expected_detail;
  };
  const std::vector<Case> cases{
      {"/home/u/Downloads/orders-p3-o1500.txt", R"({"path":"~/Downloads/orders-p3-o1500.txt"})"},
      {"/home/u/Downloads/a \"b\" (1).txt", R"({"path":"~/Downloads/a \"b\" (1).txt"})"},
      {"/home/u/Downloads/x</script>'.txt", R"({"path":"~/Downloads/x</script>'.txt"})"},
      {"/home/user2/Downloads/x.txt", R"({"path":"/home/user2/Downloads/x.txt"})"},
      {"/tmp/x.txt", R"({"path":"/tmp/x.txt"})"},
      {std::string("/home/u/Downloads/\xff.txt"), "{\"path\":\"~/Downloads/\xEF\xBF\xBD.txt\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_saved_script(c.saved, home),
              "window.dispatchEvent(new CustomEvent(\"nerio-download\", { detail: " + c.expected_detail + " }));")
        << c.saved;
  }
  EXPECT_EQ(download_failed_script("No space left"),
            R"(window.dispatchEvent(new CustomEvent("nerio-download", { detail: {"error":"No space left"} }));)");
}

}  // namespace
}  // namespace nerio::shell
