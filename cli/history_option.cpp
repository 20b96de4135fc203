#include "cli/history_option.h"

namespace spk::cli {

void addHistoryOptions(CLI::App* command, HistoryArgs& into) {
  addValue(command, "--history", into.history);
  addFlag(command, "--no-history", into.none);
}

std::string historyOptionFault(const HistoryArgs& a) {
  if (a.history && a.none) return "--history and --no-history cannot be given together";
  if (a.history && a.history.text.empty()) return "--history needs a file name";
  return {};
}

std::string recordingOptionsFault(const HistoryArgs& a, const Given& detector) {
  if (std::string fault = historyOptionFault(a); !fault.empty()) return fault;
  if (detector && detector.text.empty()) return "--detector needs a name";
  if (const std::string fault = detectorNameFault(detector.text); !fault.empty()) return "--detector: " + fault;
  return {};
}

std::string historyPath(const HistoryArgs& a) {
  if (a.none) return {};
  return a.history ? a.history.text : defaultHistoryPath();
}

void recordHistory(const HistoryArgs& a, const HistoryRun& run, const std::function<void(const std::string&)>& say) {
  if (a.none) return;
  std::string message;
  if (!recordInHistory(historyPath(a), run, &message)) say(message);
}

}  // namespace spk::cli
