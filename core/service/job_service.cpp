#include "core/service/job_service.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/history/history.h"
#include "core/history/history_from.h"
#include "core/io/chooser.h"
#include "core/session/files.h"
#include "core/session/platform.h"
#include "core/session/session.h"

namespace spk {

const JobReport& JobRun::report() const {
  if (!report_) report_ = std::make_shared<const JobReport>(buildReport(result));
  return *report_;
}

bool isJobFileType(const std::string& type) { return type == "spm" || type == "mca" || type == "xds"; }

JobRun runNamedJob(Session& s, const std::string& jobGiven, const JobOptions& options,
                   const std::string& version) {
  JobRun run;
  run.result = runJob(s, options);
  // The files are digested now, as the job read them, not when a report is
  // saved later.
  run.provenance = provenanceOfJob(version, jobGiven, run.result);
  return run;
}

JobRun runJobFile(Session& s, const std::string& path, const JobFileOptions& options) {
  // The type the chooser's list shows is the type the spectra are read as.
  if (isJobFileType(options.fileType)) s.fileType = options.fileType;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  const std::string folder = (ec ? fs::path(path) : absolute).parent_path().string();
  const std::string name = fs::path(path).filename().string();
  if (!chooser::takeJob(s, folder.empty() ? "." : folder, name)) {
    // No such folder (or no file name): the job says it cannot be read.
    s.jobFolder = folder.empty() || folder.back() == platform::kSeparator ? folder : folder + platform::kSeparator;
    s.jobFileName = name;
  }
  return runNamedJob(s, path, options.job, options.version);
}

std::string reportBeforeRunFault(const std::string& path, const std::string& jobGiven) {
  return sameFile(path, jobGiven) ? sameAsInput(jobGiven) : std::string();
}

bool saveReport(const std::string& path, const JobRun& run, const ReportOptions& options,
                std::string* why) {
  auto refuse = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (!run.ok()) return refuse("a feladat hibával leállt");
  // Never over the job file, a spectrum the job read or a result file it wrote.
  std::vector<std::string> inputs{run.provenance.job.name};
  for (const FileProvenance& f : run.provenance.spectra) inputs.push_back(f.path);
  if (const std::string in = inputNamedBy(path, inputs); !in.empty()) return refuse(sameAsInput(in));
  const std::filesystem::path folder = std::filesystem::path(run.result.jobPath).parent_path();
  for (const char* name : {kFitresName, kFresExcName}) {
    const std::string written = (folder / name).string();
    if (sameFile(path, written)) return refuse("ugyanaz a fájl, mint a feladat eredményfájlja: " + written);
  }
  // The report of the history's options is the one already built.
  JobReport report = options == ReportOptions{} ? run.report() : buildReport(run.result, options);
  attachProvenance(report, run.provenance);
  return writeReport(path, report, why);
}

Recorded recordRun(const std::string& historyFile, const JobRun& run, std::string* message) {
  if (run.result.spectra.empty()) return Recorded::Nothing;
  const HistoryRun record = historyOfJob(run.result, run.provenance, run.report());
  return recordInHistory(historyFile, record, message) ? Recorded::Yes : Recorded::Failed;
}

}  // namespace spk
