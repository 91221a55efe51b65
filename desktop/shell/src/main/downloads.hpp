#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace nerio::shell {

// Where a file the page downloads is saved: the suggested name (its last path part only) in the folder,
// or "{stem} (n){extension}" with the first free n, so no earlier download is overwritten.
std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested,
                                           const std::function<bool(const std::filesystem::path&)>& exists);

// True for exactly "{agent origin}/api/v1/clusters/{id}/topics/{topic}/messages/export", with or without a
// query: the one address of another origin the window turns into a download instead of refusing. The two
// names are plain segments (a cluster id and a Kafka topic name need no escaping), so nothing encoded,
// no dot segment, no user part, no other host, port or path gets through.
bool is_agent_export_uri(std::string_view uri, std::string_view agent_origin) noexcept;

// The page events of a download. Each names the download by the shell's number for it and its address:
//   kDownloadProgressEvent {"id", "url", "received": bytes written so far}, at most every kProgressInterval;
//   kDownloadEvent         {"id", "url", "path": the saved file, "~" for the home folder}
//                       or {"id", "url", "error": the reason}, or {"id", "url", "stopped": true} once cancelled.
inline constexpr std::string_view kDownloadEvent = "nerio-download";
inline constexpr std::string_view kDownloadProgressEvent = "nerio-download-progress";
inline constexpr std::chrono::milliseconds kProgressInterval{250};
// The bridge command that stops a running download: {"id": its number} in, {"cancelled": bool} out.
inline constexpr std::string_view kCancelDownloadCommand = "cancel_download";

struct DownloadRef {
  std::uint64_t id = 0;
  std::string url;
};

// The scripts the shell runs in the page for those events. The texts travel as JSON, so no file name or
// address can end the script early.
std::string download_progress_script(const DownloadRef& download, std::uint64_t received);
std::string download_saved_script(const DownloadRef& download, const std::filesystem::path& saved,
                                  const std::filesystem::path& home);
std::string download_failed_script(const DownloadRef& download, std::string_view reason);
std::string download_stopped_script(const DownloadRef& download);

// Whether a progress event is due: the first one at once, then at most one per interval.
class ProgressThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ProgressThrottle(Clock::duration interval = kProgressInterval) : interval_(interval) {}
  bool due(Clock::time_point now) noexcept;

 private:
  Clock::duration interval_;
  Clock::time_point last_{};
  bool started_ = false;
};

// The downloads under way, by number, each with the way to cancel it. Kept as managed state for the
// cancel command; the window's download callbacks add and remove them (main thread only).
class RunningDownloads {
 public:
  std::uint64_t add(std::function<void()> cancel);
  void remove(std::uint64_t id) noexcept;
  // Runs the download's cancel once; false when no such download is running (it may just have ended).
  bool cancel(std::uint64_t id);
  std::size_t size() const noexcept { return running_.size(); }

 private:
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::function<void()>> running_;
};

}  // namespace nerio::shell
