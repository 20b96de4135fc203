#pragma once
// The measurement history on the command line: --history FILE and
// --no-history on the commands that record (analyse, efficiency, activity),
// and the recording itself, which never changes a command's exit status: the
// result files are written before it, and a history that cannot be written
// is said in a 'message:' line.
#include <functional>
#include <string>

#include "cli/cli.h"
#include "core/history/history.h"

namespace spk::cli {

struct HistoryArgs {
  Given history;
  bool none = false;
};

void addHistoryOptions(CLI::App* command, HistoryArgs& into);

// The usage fault of the options, or empty.
std::string historyOptionFault(const HistoryArgs& a);

// The same, with --detector NAME of the commands that record a detector
// (efficiency, activity): a name given, without line breaks or control
// characters.
std::string recordingOptionsFault(const HistoryArgs& a, const Given& detector);

// The file the options name: --history, else the user's data folder's;
// empty with --no-history (and when no data folder is known).
std::string historyPath(const HistoryArgs& a);

// Records the run unless --no-history; a failure is said through `say` as
// "a mérési történet nem írható: FILE: why".
void recordHistory(const HistoryArgs& a, const HistoryRun& run, const std::function<void(const std::string&)>& say);

}  // namespace spk::cli
