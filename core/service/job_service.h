#pragma once
// One road from a job file to its results, its report and its record in the
// measurement history, which the command line and the windows both take:
//
//   JobRun run = runJobFile(s, "lab/sample.ana", options);  // the job, then its files' digests
//   recordRun(historyFile, run, &message);                  // into the history
//   saveReport("sample.html", run, {}, &why);               // the report, from the same run
//
// The job runs once; its report is built from its results (never by running
// it again) and built once for the history's limits and a report of the same
// options.
#include <memory>
#include <string>

#include "core/analysis/job.h"
#include "core/analysis/provenance.h"
#include "core/report/report.h"
#include "core/session/session_fwd.h"

namespace spk {

// A job that ran: what it produced, and the files it read as it read them.
struct JobRun {
  JobResult result;
  Provenance provenance;
  bool ok() const { return result.ok(); }
  // The report with the default options (the history records its limits),
  // built on first use and kept.
  const JobReport& report() const;

 private:
  mutable std::shared_ptr<const JobReport> report_;
};

struct JobFileOptions {
  JobOptions job;
  // The spectrum type the chooser shows ("spm", "mca" or "xds") set before the
  // job; empty keeps the session's.
  std::string fileType;
  std::string version;  // the program's, for the provenance
};

// Whether `type` is a type JobFileOptions::fileType takes.
bool isJobFileType(const std::string& type);

// The job file `path` (as the user named it) run in `s` as choosing it in the
// file chooser and confirming it runs it: the session names the job's folder
// and file as the chooser does (chooser::takeJob); a path whose folder does
// not exist is named as given, and the job says it cannot be read. Messages
// go through s.ui().
JobRun runJobFile(Session& s, const std::string& path, const JobFileOptions& options);

// The job the session names (s.jobFolder + s.jobFileName, as the chooser's
// "OK" left them) run in `s`; jobGiven is the name the provenance gives it.
JobRun runNamedJob(Session& s, const std::string& jobGiven, const JobOptions& options,
                   const std::string& version);

// Why the report cannot go to `path` before the job has run: it is the job
// file itself. Empty when it may.
std::string reportBeforeRunFault(const std::string& path, const std::string& jobGiven);

// The report of `run` written to `path` with the limits of `options`. Refused
// (false, `why` set, nothing written) when the job stopped on an error
// ("a feladat hibával leállt"), or when `path` is the job file, a spectrum the
// job read or one of the result files it wrote; else writeReport's own.
bool saveReport(const std::string& path, const JobRun& run, const ReportOptions& options,
                std::string* why);

enum class Recorded { Yes, Nothing, Failed };

// The run in the measurement history file `historyFile` (empty: no data
// folder is known), when it evaluated a spectrum; a job that stopped before
// its first spectrum records nothing. A history that cannot be written gives
// Failed and `message`: "a mérési történet nem írható: FILE: WHY".
Recorded recordRun(const std::string& historyFile, const JobRun& run, std::string* message);

}  // namespace spk
