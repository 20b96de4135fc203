// spektrum-cli analyse: analysis job files run without a display, as
// confirming each in the file chooser would; several job files run side by
// side, each in a session of its own.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/numbers.h"
#include "cli/history_option.h"
#include "core/analysis/job.h"
#include "core/report/report.h"
#include "core/report/report_check.h"
#include "core/report/report_page.h"
#include "core/session/files.h"
#include "core/service/job_service.h"
#include "core/session/session.h"
#include "spektrum_version.h"

namespace spk::cli {

namespace {

constexpr const char* kAnalyseUsage =
    "usage: spektrum-cli analyse JOB... [--type mca|spm|xds] [--quiet] [--jobs N]\n"
    "         [--history FILE | --no-history]\n"
    "       spektrum-cli analyse JOB --report REPORT.html [--alpha A] [--beta B] [--lang N]\n"
    "       spektrum-cli analyse JOB --check REPORT.html\n"
    "  Runs each analysis job file JOB (\"*.ana\") as confirming it in the file\n"
    "  chooser does: the spectra it names are read, calibrated and fitted, and\n"
    "  \"fitres.txt\" and \"fres_exc.txt\" are written in the job's folder. Every fit\n"
    "  question is answered OK. --type sets the spectrum type first (default mca).\n"
    "  Messages go to stderr as 'message: TEXT', and one progress line per spectrum\n"
    "  as '[3/12] sample_07.mca: 5 lines fitted' (not with --quiet). With several\n"
    "  job files, N run at a time (default: the number of cores), and each line on\n"
    "  stderr starts with the job's name and ': '.\n"
    "  --report writes the job's report, one HTML page with every line's activity,\n"
    "  decision threshold, detection limit and fit, to REPORT.html (one job only);\n"
    "  --alpha and --beta are the probabilities of the errors of the first and\n"
    "  second kind for the characteristic limits, in (0, 0.5] (without them\n"
    "  k = 1.645). --lang 1..7 numbers the languages as the window's language menu\n"
    "  (1 Hungarian, 2 English, ... 7 Arabic): 1 writes the report in Hungarian, any\n"
    "  other number in English (the default), the fit pictures' words with it;\n"
    "  --check reads the language from the report.\n"
    "  A job that stops on an error writes no report.\n"
    "  --check runs the job again without writing its result files and compares\n"
    "  every number and file digest of REPORT.html with the new run, and its page\n"
    "  word by word with the page the new run gives: on stdout\n"
    "  'reproduced: all N numbers and M files of REPORT.html', or one line\n"
    "  'differs: KEY: reported V, recomputed W' / 'differs: file NAME: ...' each,\n"
    "  and 'differs: page: WHERE: reported \"X\", recomputed \"Y\"' for the first\n"
    "  place where the page differs.\n"
    "  Drift of the natural lines against the first spectrum: 'message:' lines.\n"
    "  Every job run is recorded in the measurement history (--history FILE, else\n"
    "  $XDG_DATA_HOME/spektrum/history.sqlite; none with --no-history), after its\n"
    "  result files are written; a history that cannot be written is said in a\n"
    "  'message:' line and leaves the exit status alone (--check records nothing).\n"
    "  Exit status: 0 every job ran to its end (--check: all reproduced), 1 usage,\n"
    "  2 a job stopped on an error, was no job file or fitted none of its lines, the\n"
    "  report could not be written, or (--check)\n"
    "  something differs or the report cannot be read or has no numbers.\n";

int usageError(const std::string& why) { return cli::usageError("analyse", kAnalyseUsage, why); }

struct AnalyseArgs {
  std::vector<std::string> jobs;
  Given type, jobCount, report, alpha, beta, check, lang;
  bool quiet = false;
  HistoryArgs history;
};

// A probability of --alpha or --beta: a number in (0, 0.5].
bool probability(const Given& g, double& p) {
  double v = 0;
  if (!parseNumber(g.text, v) || !(v > 0 && v <= 0.5)) return false;
  p = v;
  return true;
}

// Lines on stderr from several jobs at once stay whole.
std::mutex& stderrLock() {
  static std::mutex m;
  return m;
}

void printLine(const std::string& line) {
  const std::lock_guard<std::mutex> lock(stderrLock());
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// The command line's answer to every box, with the job's name in front when
// several jobs share stderr.
class JobUi : public Ui {
 public:
  explicit JobUi(std::string prefix) : prefix_(std::move(prefix)) {}
  Answer message(const std::string& text, Buttons buttons, const std::string&) override {
    printLine(prefix_ + "message: " + oneLine(text) + "\n");
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  std::string input(const std::string& prompt, const std::string&) override {
    printLine(prefix_ + "message: " + oneLine(prompt) + "\n");
    return {};
  }
  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
};

// The drift guard's flags, one message line each; they warn and leave the
// job's exit status alone.
void reportDrift(JobUi& ui, const JobResult& result) {
  if (result.spectra.empty()) return;
  for (const SpectrumDrift& d : result.drift)
    for (const std::string& m : driftMessages(d, result.spectra.front().file))
      ui.message(m, Buttons::Ok, {});
}

// One job in a session of its own, through the job service, as the window
// runs a job the chooser confirms. forReport: the job's numbers go into a
// report, so it looks for multiplets.
JobRun runOneJob(const std::string& job, const std::string& type, bool quiet, const std::string& prefix,
                 bool writeResults = true, bool forReport = true) {
  JobUi ui(prefix);
  Session s(&ui);
  JobFileOptions options;
  options.fileType = type;
  options.version = SPEKTRUM_VERSION;
  options.job.writeResults = writeResults;
  options.job.findMultiplets = forReport;
  // Jobs of one folder, here or in another process, run one after another.
  options.job.waitForResultFiles = true;
  if (!quiet) {
    options.job.onSpectrum = [&ui](const JobSpectrumResult& sp, int index, int total) {
      printLine(ui.prefix() + "[" + std::to_string(index) + "/" + std::to_string(total) + "] " +
                oneLine(sp.file) + ": " + std::to_string(sp.fittedCount()) + " lines fitted\n");
    };
  }
  JobRun run = runJobFile(s, job, options);
  reportDrift(ui, run.result);
  return run;
}

// The job in the measurement history, when it evaluated a spectrum; a
// history that cannot be written is a message of the job's own.
void recordJob(const AnalyseArgs& a, const JobRun& run, const std::string& prefix) {
  if (a.history.none) return;
  std::string message;
  if (recordRun(historyPath(a.history), run, &message) == Recorded::Failed)
    printLine(prefix + "message: " + oneLine(message) + "\n");
}

// A report's number by key, when the report has it.
bool reportNumber(const ReportNumbers& n, const std::string& key, double& v) {
  for (const auto& [k, value] : n)
    if (k == key) {
      v = value;
      return true;
    }
  return false;
}

// The report file as a page source; a read error stops it and is kept.
PageSource pageOf(PieceReader& file) {
  return [&file](std::string& out) { return file.read(out); };
}

// --check: the job run again without its result files, its report rebuilt
// with the report's own alpha and beta and the rows that record its making,
// every number and file compared, then the page a person reads word by word.
// The report is read in pieces, twice (its head before the run, its page
// after), so no size of report is too large.
int checkReport(const AnalyseArgs& a, const std::string& type) {
  const std::string& path = a.check.text;
  auto notRead = [&path](const std::string& why) {
    printLine("message: " + oneLine("a jelentés nem olvasható: " + path + ": " + why) + "\n");
    return kExitNotRead;
  };
  std::string why;
  PieceReader file;
  if (!file.open(path, &why)) return notRead(why);
  const ReportHead head = readReportHead(pageOf(file));
  if (file.failed()) return notRead("olvasási hiba");
  if (head.numbers.empty() || !head.hasFiles) {
    printLine("message: " + oneLine("a jelentésben nincsenek ellenőrizhető számok: " + path) + "\n");
    return kExitNotRead;
  }
  const ReportNumbers& reported = head.numbers;
  ReportOptions options;
  options.language = head.language;
  reportNumber(reported, "alpha", options.alpha);
  reportNumber(reported, "beta", options.beta);
  reportNumber(reported, "kAlpha", options.kAlpha);
  reportNumber(reported, "kBeta", options.kBeta);

  // A job that stops now is checked as far as it ran: what it no longer
  // gives shows as numbers recomputed as none.
  const JobRun run = runOneJob(a.jobs[0], type, a.quiet, "", false);
  const Provenance& now = run.provenance;
  JobReport rebuilt = buildReport(run.result, options);
  attachProvenance(rebuilt, now);
  takeStatedRows(rebuilt, head);
  CheckOutcome o = compareWithReport(reported, rebuilt.numbers(), head.files, reportFiles(now));

  PieceReader again;
  if (!again.open(path, &why)) return notRead(why);
  const std::string page = firstPageDifference(pageOf(again), reportHtmlPieces(rebuilt));
  if (again.failed()) return notRead("olvasási hiba");
  if (!page.empty()) o.differences.push_back("page: " + page);

  std::string out;
  if (o.reproduced()) {
    out = "reproduced: all " + std::to_string(o.numbers) + " numbers and " +
          std::to_string(o.files) + " files of " + path + "\n";
  } else {
    for (const std::string& d : o.differences) out += "differs: " + d + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return o.reproduced() ? kExitOk : kExitNotRead;
}

int runAnalyse(const AnalyseArgs& a) {
  if (a.jobs.empty()) return usageError("no job file given");
  const std::string type = a.type ? a.type.text : std::string();
  if (a.type && !isJobFileType(type)) return usageError("--type must be mca, spm or xds");
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  if (a.jobCount) {
    int n = 0;
    if (!parseWhole(a.jobCount.text, 1, 1024, n))
      return usageError("--jobs must be a whole number from 1 to 1024");
    threads = static_cast<unsigned>(n);
  }
  threads = std::min<unsigned>(threads, static_cast<unsigned>(a.jobs.size()));

  ReportOptions report;
  if (a.alpha && !probability(a.alpha, report.alpha))
    return usageError("--alpha must be a probability above 0 and at most 0.5");
  if (a.beta && !probability(a.beta, report.beta))
    return usageError("--beta must be a probability above 0 and at most 0.5");
  if ((a.alpha || a.beta) && !a.report) return usageError("--alpha and --beta need --report");
  if (a.lang) {
    const std::string& t = a.lang.text;
    int n = 0;
    if (!parseWhole(t, 1, 7, n)) return usageError("--lang must be a whole number from 1 to 7");
    if (!a.report) return usageError("--lang needs --report");
    report.language = reportLanguageOfWindow(n);
  }
  if (const std::string fault = historyOptionFault(a.history); !fault.empty()) return usageError(fault);
  if (a.check) {
    if (a.check.text.empty()) return usageError("--check needs a report file name");
    if (a.report) return usageError("--check and --report cannot be given together");
    if (a.jobs.size() != 1) return usageError("--check takes one job file");
    return checkReport(a, type);
  }
  if (a.report) {
    if (a.report.text.empty()) return usageError("--report needs a file name");
    if (a.jobs.size() != 1) return usageError("--report takes one job file");
    if (a.alpha) report.kAlpha = normalQuantile(report.alpha);
    if (a.beta) report.kBeta = normalQuantile(report.beta);
    const auto cannotWrite = [&a](const std::string& why) {
      printLine("spektrum-cli analyse: cannot write " + oneLine(a.report.text) + ": " +
                oneLine(why) + "\n");
      return kExitNotRead;
    };
    // The report must not replace the job file (checked before the job
    // runs), a spectrum the job read, or a result file it wrote.
    if (const std::string fault = reportBeforeRunFault(a.report.text, a.jobs[0]); !fault.empty())
      return cannotWrite(fault);
    const JobRun run = runOneJob(a.jobs[0], type, a.quiet, "");
    recordJob(a, run, "");
    if (!run.ok()) {
      printLine("spektrum-cli analyse: report not written: the job stopped on an error\n");
      return kExitNotRead;
    }
    std::string why;
    if (!saveReport(a.report.text, run, report, &why)) return cannotWrite(why);
    return kExitOk;
  }

  const bool named = a.jobs.size() > 1;
  std::vector<char> ok(a.jobs.size(), 0);
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < a.jobs.size(); i = next++) {
      const std::string prefix = named ? oneLine(a.jobs[i]) + ": " : std::string();
      // The history takes its limits and nuclide values from the report's
      // numbers, multiplets included: a recorded run searches as for a report,
      // so that its record does not depend on --report.
      const JobRun run = runOneJob(a.jobs[i], type, a.quiet, prefix, true, !a.history.none);
      ok[i] = run.ok() ? 1 : 0;
      recordJob(a, run, prefix);
    }
  };
  if (threads <= 1) {
    worker();
  } else {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
  }
  return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; }) ? kExitOk : kExitNotRead;
}

}  // namespace

void addAnalyseCommand(CLI::App& app) {
  auto a = std::make_shared<AnalyseArgs>();
  CLI::App* command = addCommand(app, "analyse", kAnalyseUsage, [a] { return runAnalyse(*a); });
  addPositionals(command, "JOB", a->jobs);
  addValue(command, "--type", a->type);
  addValue(command, "--jobs", a->jobCount);
  addValue(command, "--report", a->report);
  addValue(command, "--alpha", a->alpha);
  addValue(command, "--beta", a->beta);
  addValue(command, "--check", a->check);
  addValue(command, "--lang", a->lang);
  addFlag(command, "--quiet", a->quiet);
  addHistoryOptions(command, a->history);
}

}  // namespace spk::cli
