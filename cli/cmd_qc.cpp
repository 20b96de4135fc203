// spektrum-cli qc: control charts of the measurement history, one
// self-contained HTML page (or the same as JSON).
#include <cstdio>
#include <memory>

#include "cli/chain.h"
#include "cli/cli.h"
#include "cli/history_option.h"
#include "core/history/qc.h"

namespace spk::cli {
namespace {

constexpr const char* kQcUsage =
    "usage: spektrum-cli qc [--history FILE] [--detector NAME] [--from DATE] [--to DATE]\n"
    "         [--baseline-from DATE --baseline-to DATE] [--lang N] (--out QC.html | --json [--out QC.json])\n"
    "  Draws the control charts of the measurement history FILE (else\n"
    "  $XDG_DATA_HOME/spektrum/history.sqlite): per detector (--detector: that one\n"
    "  alone) the centroid (channels), FWHM (keV) and count rate (1/s) of each\n"
    "  natural line (2614.5, 1460.8, 609.3, 511 keV) and each check-source\n"
    "  efficiency point over time, between --from and --to (DATE: YYYY-MM-DD or\n"
    "  YYYY-MM-DDThh:mm:ssZ, UTC, both ends included), with the mean, the +-2 sigma\n"
    "  warning and +-3 sigma action limits of the baseline: the points between\n"
    "  --baseline-from and --baseline-to, else the first 20 points charted. Points\n"
    "  that break a Western Electric rule (1: one beyond 3 sigma; 2: 2 of 3 beyond\n"
    "  2 sigma on one side; 3: 4 of 5 beyond 1 sigma on one side; 4: 8 in a row on\n"
    "  one side of the mean) are drawn red and listed. A spectrum recorded more than\n"
    "  once (the same SHA-256) is one point. The page is written to QC.html; --json\n"
    "  gives the same content as JSON, to --out when given, else to stdout.\n"
    "  --lang 1..7: the captions' language (1 Hungarian, 2 English, 3 Portuguese,\n"
    "  4 Swahili, 5 Spanish, 6 Russian, 7 Arabic; default 1).\n"
    "  Exit status: 0 written, 1 usage, 2 the history cannot be read, holds no\n"
    "  measurement in the period, or the page cannot be written.\n";

int usageError(const std::string& why) { return cli::usageError("qc", kQcUsage, why); }

struct QcArgs {
  Given history, detector, from, to, baselineFrom, baselineTo, out, lang;
  bool json = false;
};

int runQc(const QcArgs& a) {
  if (a.history && a.history.text.empty()) return usageError("--history needs a file name");
  if (a.detector && a.detector.text.empty()) return usageError("--detector needs a name");
  if (const std::string fault = detectorNameFault(a.detector.text); !fault.empty())
    return usageError("--detector: " + fault);
  QcOptions o;
  o.query.detector = a.detector.text;
  struct Bound {
    const Given* given;
    std::string* into;
    bool end;
    const char* name;
  };
  for (const Bound& b : {Bound{&a.from, &o.query.from, false, "--from"}, Bound{&a.to, &o.query.to, true, "--to"},
                         Bound{&a.baselineFrom, &o.baselineFrom, false, "--baseline-from"},
                         Bound{&a.baselineTo, &o.baselineTo, true, "--baseline-to"}}) {
    if (*b.given && !periodBound(b.given->text, b.end, *b.into))
      return usageError(std::string(b.name) + " must be a date YYYY-MM-DD or a time YYYY-MM-DDThh:mm:ssZ");
  }
  if (!o.query.from.empty() && !o.query.to.empty() && o.query.from > o.query.to)
    return usageError("--from must not be later than --to");
  if (static_cast<bool>(a.baselineFrom) != static_cast<bool>(a.baselineTo))
    return usageError("--baseline-from and --baseline-to go together");
  if (!o.baselineFrom.empty() && o.baselineFrom > o.baselineTo)
    return usageError("--baseline-from must not be later than --baseline-to");
  if (a.lang) {
    int n = 0;
    if (!parseWhole(a.lang.text, 1, 7, n))
      return usageError("--lang must be a whole number from 1 to 7");
    o.lang = n;
  }
  if (!a.json && !a.out) return usageError("--out QC.html is required (or --json)");
  if (a.out && a.out.text.empty()) return usageError("--out needs a file name");

  const std::string path = a.history ? a.history.text : defaultHistoryPath();
  if (path.empty()) {
    say("a mérési történet nem olvasható: nincs adatmappa (sem XDG_DATA_HOME, sem HOME nincs megadva)");
    return kExitNotRead;
  }
  HistoryDb db;
  std::string why;
  if (!db.open(path, HistoryDb::Mode::Read, &why)) {
    say("a mérési történet nem olvasható: " + path + ": " + why);
    return kExitNotRead;
  }
  const QcOutcome qc = buildQc(db, o);
  if (!qc.ok) {
    say("nincs minőségellenőrzési diagram: " + path + ": " + qc.why);
    return kExitNotRead;
  }
  const std::string text = a.json ? qcJson(qc, o, path) : qcHtml(qc, o, path);
  if (a.out) {
    if (const std::string in = inputNamedBy(a.out.text, {path}); !in.empty()) {
      say("a minőségellenőrzés nem írható: " + a.out.text + ": " + sameAsInput(in));
      return kExitNotRead;
    }
    if (!writeWholeFile(a.out.text, text, &why)) {
      say("a minőségellenőrzés nem írható: " + a.out.text + ": " + why);
      return kExitNotRead;
    }
  } else {
    std::fputs(text.c_str(), stdout);
  }
  return kExitOk;
}

}  // namespace

void addQcCommand(CLI::App& app) {
  auto a = std::make_shared<QcArgs>();
  CLI::App* command = addCommand(app, "qc", kQcUsage, [a] { return runQc(*a); });
  addValue(command, "--history", a->history);
  addValue(command, "--detector", a->detector);
  addValue(command, "--from", a->from);
  addValue(command, "--to", a->to);
  addValue(command, "--baseline-from", a->baselineFrom);
  addValue(command, "--baseline-to", a->baselineTo);
  addValue(command, "--out", a->out);
  addValue(command, "--lang", a->lang);
  addFlag(command, "--json", a->json);
}

}  // namespace spk::cli
