// Pictures and other outputs of the command line written whole or not at all.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/cli.h"

namespace spk::cli {

bool writeWholeFile(const std::string& path, const std::string& text) {
  namespace fs = std::filesystem;
  if (path.empty()) return false;
  const fs::path target(path);
  std::error_code ec;
  // Only a regular file (or nothing yet) is replaced; a folder or a device is
  // not written over.
  const fs::file_status st = fs::status(target, ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) return false;
  const fs::path part = target.string() + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    if (!f) {
      fs::remove(part, ec);
      return false;
    }
  }
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace spk::cli
