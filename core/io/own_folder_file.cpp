#include "core/io/own_folder_file.h"

#include <filesystem>
#include <system_error>

#include "core/session/platform.h"

namespace spk::ownfolder {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderFile = "mappanev.txt";

std::string inFolder(std::string dir) {
  if (dir.empty() || dir.back() != platform::kSeparator) dir += platform::kSeparator;
  return dir + kFolderFile;
}

// The program's folder is the place unless this user cannot write it and
// there is somewhere else to go.
bool besideTheProgram() {
  return platform::configFolder().empty() || platform::folderWritable(platform::programFolder());
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

std::string fileToRead() {
  const std::string beside = inFolder(platform::programFolder());
  if (besideTheProgram()) return beside;
  const std::string own = inFolder(platform::configFolder());
  // What the user stored last wins over a preset that cannot be overwritten,
  // so storing a folder always changes where "Saját mappa" goes.
  if (exists(own) || !exists(beside)) return own;
  return beside;
}

std::string fileToWrite() {
  if (besideTheProgram()) return inFolder(platform::programFolder());
  std::error_code ec;
  fs::create_directories(platform::configFolder(), ec);  // a failure shows when writing
  return inFolder(platform::configFolder());
}

}  // namespace spk::ownfolder
