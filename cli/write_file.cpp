// Pictures and other outputs of the command line written whole or not at all,
// and never over a file the command reads.
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/session/files.h"

namespace spk::cli {

bool writeWholeFile(const std::string& path, const std::string& text, std::string* why) {
  if (path.empty()) return false;
  return replaceFile(path, text, why);
}

}  // namespace spk::cli
