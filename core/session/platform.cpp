#include "core/session/platform.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace spk::platform {
namespace {
std::string& desktopOverride() {
  static std::string s;
  return s;
}
std::string& programOverride() {
  static std::string s;
  return s;
}
std::string& configSetting() {
  static std::string s;
  return s;
}
}  // namespace

std::string rootDrive() { return "/"; }

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) {
    std::string h = home;
    while (h.size() > 1 && h.back() == kSeparator) h.pop_back();
    return h;
  }
  return "/";
}

std::string desktopFolder() {
  if (!desktopOverride().empty()) return desktopOverride();
  std::error_code ec;
  std::filesystem::path d = std::filesystem::path(homeFolder()) / "Desktop";
  if (std::filesystem::is_directory(d, ec)) return d.string();
  return {};
}

void setDesktopFolder(std::string folder) { desktopOverride() = std::move(folder); }

std::string programFolder() {
  if (!programOverride().empty()) return programOverride();
  std::error_code ec;
  auto cur = std::filesystem::current_path(ec);
  return ec ? std::string(".") : cur.string();
}

void setProgramFolder(std::string folder) { programOverride() = std::move(folder); }

std::string configFolder() { return configSetting(); }

void setConfigFolder(std::string folder) { configSetting() = std::move(folder); }

bool folderWritable(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  // access() asks with this user's rights and knows read-only mounts.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string hostName() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

}  // namespace spk::platform
