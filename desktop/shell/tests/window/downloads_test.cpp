#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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
  const DownloadRef download{7, "http://127.0.0.1:8090/api/v1/clusters/c/topics/t/messages/export?format=csv"};
  const std::string named = R"({"id":7,"url":"http://127.0.0.1:8090/api/v1/clusters/c/topics/t/messages/export?format=csv",)";
  struct Case {
    std::filesystem::path saved;
    std::string expected_path;
  };
  const std::vector<Case> cases{
      {"/home/u/Downloads/orders-p3-o1500.txt", R"("~/Downloads/orders-p3-o1500.txt")"},
      {"/home/u/Downloads/a \"b\" (1).txt", R"("~/Downloads/a \"b\" (1).txt")"},
      {"/home/u/Downloads/x</script>'.txt", R"("~/Downloads/x</script>'.txt")"},
      {"/home/user2/Downloads/x.txt", R"("/home/user2/Downloads/x.txt")"},
      {"/tmp/x.txt", R"("/tmp/x.txt")"},
      {std::string("/home/u/Downloads/\xff.txt"), "\"~/Downloads/\xEF\xBF\xBD.txt\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_saved_script(download, c.saved, home),
              "window.dispatchEvent(new CustomEvent(\"nerio-download\", { detail: " + named + "\"path\":" +
                  c.expected_path + "} }));")
        << c.saved;
  }
  EXPECT_EQ(download_failed_script(download, "No space left"),
            "window.dispatchEvent(new CustomEvent(\"nerio-download\", { detail: " + named +
                R"("error":"No space left"} }));)");
  EXPECT_EQ(download_stopped_script(download),
            "window.dispatchEvent(new CustomEvent(\"nerio-download\", { detail: " + named + R"("stopped":true} }));)");
  EXPECT_EQ(download_progress_script(download, 5'000'000'000),
            "window.dispatchEvent(new CustomEvent(\"nerio-download-progress\", { detail: " + named +
                R"("received":5000000000} }));)");
  // An address is text from outside: it cannot end the script either.
  EXPECT_EQ(download_progress_script({1, "blob:nerio://localhost/x\"));alert(1);//</script>"}, 0),
            R"(window.dispatchEvent(new CustomEvent("nerio-download-progress", { detail: )"
            R"({"id":1,"url":"blob:nerio://localhost/x\"));alert(1);//</script>","received":0} }));)");
}

TEST(AgentExport, OnlyTheExportPathOnTheAgentsOwnOriginBecomesADownload) {
  const std::string_view agent = "http://127.0.0.1:8090";
  const std::string_view path = "/api/v1/clusters/5f0c2f9e-1b7e-4c1a-9d0a-2d1c3b4a5e6f/topics/orders.v1_x-2/messages/export";
  const std::vector<std::pair<std::string, bool>> cases{
      {std::string(agent) + std::string(path), true},
      {std::string(agent) + std::string(path) + "?format=ndjson", true},
      {std::string(agent) + std::string(path) + "?format=csv&filter=value.id+%3D%3D+4711&text=a%2Fb", true},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/..a/messages/export?format=csv", true},
      // other origins: port, host, scheme, user part, a longer port
      {"http://127.0.0.1:8091/api/v1/clusters/c1/topics/t/messages/export", false},
      {"http://127.0.0.1:80900/api/v1/clusters/c1/topics/t/messages/export", false},
      {"http://localhost:8090/api/v1/clusters/c1/topics/t/messages/export", false},
      {"https://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/export", false},
      {"http://user@127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/export", false},
      {"http://127.0.0.1:8090@evil.example/api/v1/clusters/c1/topics/t/messages/export", false},
      {"http://127.0.0.1:8090.evil.example/api/v1/clusters/c1/topics/t/messages/export", false},
      // dot segments, encoded or not, and encoded slashes or backslashes inside a name
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/../messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/../topics/t/messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/./messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/%2e%2e/messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/a%2Fb/messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1%2Ftopics%2Fx/topics/t/messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/a%5Cb/messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/a\\b/messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/export/../../../connections", false},
      // other paths and shapes
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/search?format=csv", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/exports", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/export/", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/export#x", false},
      {"http://127.0.0.1:8090/api/v1/clusters//topics/t/messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/a/b/messages/export", false},
      {"http://127.0.0.1:8090//api/v1/clusters/c1/topics/t/messages/export", false},
      {"http://127.0.0.1:8090/API/v1/clusters/c1/topics/t/messages/export", false},
      {"http://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/export?a=1 b", false},
      {"http://127.0.0.1:8090/", false},
      {"nerio://localhost/api/v1/clusters/c1/topics/t/messages/export", false},
      {"", false},
  };
  for (const auto& [uri, accepted] : cases) EXPECT_EQ(is_agent_export_uri(uri, agent), accepted) << uri;
  // Before the agent has a port there is no agent origin, and nothing is a download.
  EXPECT_FALSE(is_agent_export_uri("http://127.0.0.1:8090/api/v1/clusters/c1/topics/t/messages/export", ""));
  EXPECT_FALSE(is_agent_export_uri("/api/v1/clusters/c1/topics/t/messages/export", ""));
}

TEST(DownloadProgress, IsDueAtOnceThenAtMostOncePerInterval) {
  using namespace std::chrono_literals;
  ProgressThrottle throttle(250ms);
  const ProgressThrottle::Clock::time_point t0{};
  const std::vector<std::pair<std::chrono::milliseconds, bool>> steps{
      {0ms, true}, {1ms, false}, {249ms, false}, {250ms, true}, {300ms, false}, {499ms, false}, {900ms, true}, {1149ms, false},
  };
  for (const auto& [at, due] : steps) EXPECT_EQ(throttle.due(t0 + 5s + at), due) << at.count();
}

TEST(RunningDownloadsTest, CancelsEachDownloadOnceByItsNumber) {
  RunningDownloads running;
  std::vector<int> cancelled;
  const auto first = running.add([&] { cancelled.push_back(1); });
  // Cancelling may end the download at once; its end removes it while the cancel still runs.
  std::uint64_t second = 0;
  second = running.add([&] {
    cancelled.push_back(2);
    running.remove(second);
  });
  EXPECT_NE(first, second);
  EXPECT_TRUE(running.cancel(second));
  EXPECT_FALSE(running.cancel(second));
  EXPECT_FALSE(running.cancel(999));
  running.remove(first);  // it ended on its own
  EXPECT_FALSE(running.cancel(first));
  EXPECT_EQ(cancelled, (std::vector<int>{2}));
  EXPECT_EQ(running.size(), 0u);
}

}  // namespace
}  // namespace nerio::shell
