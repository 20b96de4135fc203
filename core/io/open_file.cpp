#include "core/io/open_file.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/io/chooser.h"
#include "core/io/spectrum_import.h"
#include "core/session/platform.h"
#include "core/session/session.h"

namespace spk::form1 {
namespace {

namespace fs = std::filesystem;

// The chooser's type list, in its order.
constexpr std::array<const char*, 3> kTypes = {"spm", "mca", "xds"};

std::string lowerExtension(const fs::path& p) {
  std::string e = p.extension().string();
  if (!e.empty()) e.erase(0, 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

}  // namespace

void openFile(Session& s, const std::string& path) {
  std::error_code ec;
  fs::path file = fs::absolute(fs::path(path), ec);
  if (ec) file = fs::path(path);
  file = file.lexically_normal();
  const std::string folder = file.parent_path().string();
  const std::string name = file.filename().string();
  const std::string ext = lowerExtension(file);

  int position = -1;
  for (std::size_t k = 0; k < kTypes.size(); ++k)
    if (ext == kTypes[k]) position = static_cast<int>(k);
  const bool job = ext == "ana";

  if ((position >= 0 || job) && chooser::Dir1_Change(s, folder)) {
    if (job)
      s.chooser.pattern = "*.ana";
    else
      chooser::Combo1_Click(s, position);
    chooser::File1_Select(s, name);
    chooser::OKButton_Click(s);
    return;
  }
  // As if typed into the two boxes: the change of the name reads the file,
  // and a file that is not there says so.
  setText1(s, folder.empty() || folder.back() == platform::kSeparator
                  ? folder
                  : folder + platform::kSeparator);
  setText2(s, name);
}

}  // namespace spk::form1
