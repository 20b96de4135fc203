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

std::string inputNamedBy(const std::string& out, const std::vector<std::string>& inputs) {
  for (const std::string& in : inputs)
    if (sameFile(out, in)) return in;
  return {};
}

std::string sameAsInput(const std::string& input) {
  return "ugyanaz a fájl, mint a parancs bemenete: " + input;
}

}  // namespace spk::cli
