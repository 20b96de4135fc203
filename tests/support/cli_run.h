#pragma once
// Running the built spektrum-cli from a test and picking fields out of its JSON.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/files.h"

namespace spk::test {

struct CliRun {
  int status = -1;
  std::string out, err;
};

// Runs `spektrum-cli ARGS` with stdout and stderr caught in files under scratch,
// and XDG_DATA_HOME there too.
inline CliRun runCli(const std::string& args, const std::filesystem::path& scratch) {
  std::filesystem::create_directories(scratch);
  const auto out = scratch / "out.txt", err = scratch / "err.txt";
  // The measurement history of a run goes into the scratch folder, never
  // into the user's data folder.
  const auto data = std::filesystem::absolute(scratch / "xdg-data");
  const std::string cmd = "XDG_DATA_HOME=\"" + data.string() + "\" \"" + SPEKTRUM_CLI + "\" " + args +
                          " >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
  const int raw = std::system(cmd.c_str());
  CliRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// The text after "key": up to the next comma or closing brace; strings without
// their quotes. nullopt when the key is absent.
inline std::optional<std::string> jsonField(const std::string& json, const std::string& key) {
  const std::string tag = "\"" + key + "\": ";
  const std::size_t at = json.find(tag);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + tag.size();
  if (json[from] == '"') return json.substr(from + 1, json.find('"', from + 1) - from - 1);
  return json.substr(from, json.find_first_of(",}", from) - from);
}

}  // namespace spk::test
