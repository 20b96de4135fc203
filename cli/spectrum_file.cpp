// Reading a spectrum for the subcommands: through the main window's boxes, so
// the command line reads exactly as the program does.
#include <cctype>
#include <filesystem>

#include "cli/cli.h"
#include "core/io/spectrum_import.h"
#include "core/session/session.h"

namespace spk::cli {
namespace {
bool knownType(const std::string& t) { return t == "mca" || t == "spm" || t == "xds"; }
}  // namespace

bool spectrumType(const Given& typeOption, const std::string& file, std::string& type) {
  if (typeOption) {
    type = typeOption.text;
    return knownType(type);
  }
  type = spectrumTypeOfName(file);
  return true;
}

bool readSpectrumFile(Session& s, const std::string& file, const std::string& type) {
  // The type is what the file chooser would have set before the read.
  s.fileType = type;
  const std::filesystem::path p(file);
  std::string folder = p.parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  form1::setText1(s, folder);
  // What a change of Text2 does, run directly because its answer decides
  // the exit status.
  s.form1["Text2"].caption = p.filename().string();
  s.notify("Form1");
  return form1::adatbeo(s);
}

}  // namespace spk::cli
