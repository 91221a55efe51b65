/*
 * Supports the window's downloads. It picks a free file name in the target folder and recognizes
 * the one agent export address that may become a download. It builds the scripts that report
 * progress, saving, failure or stopping to the page as JSON event details, and it throttles
 * progress events. It also keeps the cancel function of each running download by number, for the
 * cancel command.
 */
#include "main/downloads.hpp"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace nerio::shell {

std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested,
                                           const std::function<bool(const std::filesystem::path&)>& exists) {
  // Only the part after the last '/' or '\' is kept, so ../etc/x.csv becomes x.csv.
  std::string name(suggested.substr(suggested.find_last_of("/\\") == std::string_view::npos
                                        ? 0
                                        : suggested.find_last_of("/\\") + 1));
  if (name.empty() || name == "." || name == "..") name = "download";
  const auto dot = name.rfind('.');
  // A leading dot marks no extension: .bashrc becomes .bashrc (1), while report.tar.gz becomes
  // report.tar (1).gz.
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : "";

  auto candidate = folder / name;
  // Tries n from 1 to 9999; past that the last candidate is returned without another check.
  for (int n = 1; exists(candidate) && n < 10000; ++n)
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
  return candidate;
}

namespace {

bool is_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// Reads one plain name segment (after its '/') and moves past it; false for an empty, dot or escaped one.
bool take_name(std::string_view& rest) noexcept {
  // A name ends at the first character outside the set, so %2e%2e reads as empty and is refused.
  std::size_t length = 0;
  while (length < rest.size() && is_name_char(rest[length])) ++length;
  const auto name = rest.substr(0, length);
  if (name.empty() || name == "." || name == "..") return false;
  rest.remove_prefix(length);
  return true;
}

bool take(std::string_view& rest, std::string_view literal) noexcept {
  if (!rest.starts_with(literal)) return false;
  rest.remove_prefix(literal.size());
  return true;
}

}  // namespace

bool is_agent_export_uri(std::string_view uri, std::string_view agent_origin) noexcept {
  if (!agent_origin.starts_with("http://") || agent_origin.find('/', 7) != std::string_view::npos) return false;
  for (const char c : uri) {
    // No spaces, controls, backslashes or fragments anywhere; WebKit hands over addresses already encoded.
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f || c == '\\' || c == '#')
      return false;
  }
  std::string_view rest = uri;
  if (!take(rest, agent_origin)) return false;
  // Each literal after the origin begins with '/', so a longer port (…:50001 against …:5000) fails
  // here.
  if (!take(rest, "/api/v1/clusters/") || !take_name(rest) || !take(rest, "/topics/") || !take_name(rest) ||
      !take(rest, "/messages/export"))
    return false;
  return rest.empty() || rest.front() == '?';
}

namespace {

// A file name need not be UTF-8: the replacement character stands in for bytes that are not.
std::string dispatch(std::string_view event, const nlohmann::ordered_json& detail) {
  return "window.dispatchEvent(new CustomEvent(" + nlohmann::json(std::string(event)).dump() +
         ", { detail: " + detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + " }));";
}

nlohmann::ordered_json detail_of(const DownloadRef& download) {
  // Ordered JSON keeps id and url first in every event's detail.
  nlohmann::ordered_json detail = nlohmann::ordered_json::object();
  detail["id"] = download.id;
  detail["url"] = download.url;
  return detail;
}

}  // namespace

std::string download_progress_script(const DownloadRef& download, std::uint64_t received) {
  auto detail = detail_of(download);
  detail["received"] = received;
  return dispatch(kDownloadProgressEvent, detail);
}

std::string download_saved_script(const DownloadRef& download, const std::filesystem::path& saved,
                                  const std::filesystem::path& home) {
  const auto relative = home.empty() ? std::filesystem::path() : saved.lexically_relative(home);
  // lexically_relative is empty when no relative path exists, and starts with .. outside home.
  // With home /home/a, /home/a/Downloads/x.csv becomes ~/Downloads/x.csv, while /tmp/x.csv stays
  // whole.
  const bool under_home = !relative.empty() && *relative.begin() != "..";
  auto detail = detail_of(download);
  detail["path"] = under_home ? "~/" + relative.generic_string() : saved.generic_string();
  return dispatch(kDownloadEvent, detail);
}

std::string download_failed_script(const DownloadRef& download, std::string_view reason) {
  auto detail = detail_of(download);
  detail["error"] = std::string(reason);
  return dispatch(kDownloadEvent, detail);
}

std::string download_stopped_script(const DownloadRef& download) {
  auto detail = detail_of(download);
  detail["stopped"] = true;
  return dispatch(kDownloadEvent, detail);
}

bool ProgressThrottle::due(Clock::time_point now) noexcept {
  // With 250 ms, calls at 0, 100, 260 and 400 ms answer true, false, true, false. Only a true
  // answer moves the mark.
  if (started_ && now - last_ < interval_) return false;
  started_ = true;
  last_ = now;
  return true;
}

std::uint64_t RunningDownloads::add(std::function<void()> cancel) {
  // Numbers start at 1 and only grow, so a cancel for an ended download finds nothing and returns
  // false.
  const auto id = next_++;
  running_.emplace(id, std::move(cancel));
  return id;
}

void RunningDownloads::remove(std::uint64_t id) noexcept { running_.erase(id); }

bool RunningDownloads::cancel(std::uint64_t id) {
  const auto it = running_.find(id);
  if (it == running_.end()) return false;
  // Taken out first: cancelling may end the download at once, and its end removes it again.
  auto cancel = std::move(it->second);
  running_.erase(it);
  // An empty function is skipped, yet the call still reports true.
  if (cancel) cancel();
  return true;
}

}  // namespace nerio::shell
