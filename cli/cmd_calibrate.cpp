// spektrum-cli calibrate: a direct calibration from known lines, run on a
// spectrum without a display; the calibration and width function as JSON.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/numbers.h"
#include "core/calib/known_lines.h"
#include "core/session/session.h"

namespace spk::cli {

namespace {

constexpr const char* kCalibrateUsage =
    "usage: spektrum-cli calibrate FILE --method U|U-Th|K-511|Eu152|Th-K|U-Th-K [--type "
    "mca|spm|xds]\n"
    "                              [--gain G]\n"
    "  Reads FILE, sets the gain factor G when given (the channel windows of the\n"
    "  lines are scaled by it), runs the direct calibration from the known lines of\n"
    "  the method without showing the fits and prints the calibration as JSON.\n"
    "  Exit status: 0 calibrated, 1 usage, 2 file not read or a line not usable.\n";

int usageError(const std::string& why) {
  return cli::usageError("calibrate", kCalibrateUsage, why);
}

struct CalibrateArgs {
  std::string file;
  Given method, type, gain;
};

struct Method {
  const char* name;
  bool (*run)(Session&);
};
constexpr Method kMethods[] = {
    {"U", form1::csakuran_Click}, {"U-Th", form1::uthcal_Click},
    {"K-511", form1::annk_Click}, {"Eu152", form1::europiumst_Click},
    {"Th-K", thkecalb},           {"U-Th-K", uecalb},
};

std::string number(double v, int digits) {
  if (!std::isfinite(v)) return "null";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

int runCalibrate(const CalibrateArgs& a) {
  if (a.file.empty()) return usageError("no spectrum file given");
  if (!a.method) return usageError("--method is required");
  const Method* method = nullptr;
  for (const Method& m : kMethods)
    if (a.method.text == m.name) method = &m;
  if (!method) return usageError("--method must be U, U-Th, K-511, Eu152, Th-K or U-Th-K");

  float gain = 0;
  if (a.gain) {
    double g = 0;
    // A gain scales channel windows: a positive single, nothing else.
    if (!parseNumber(a.gain.text, g) || !(g > 0) || g > 1.0e6)
      return usageError("--gain must be a positive number");
    gain = static_cast<float>(g);
  }

  std::string type;
  if (!spectrumType(a.type, a.file, type)) return usageError("--type must be mca, spm or xds");

  CliUi ui;
  Session s(&ui);
  if (!readSpectrumFile(s, a.file, type)) return kExitNotRead;
  if (a.gain) s.gainFactor = gain;
  s.displayMode = 0;                         // the fits are not shown
  if (!method->run(s)) return kExitNotRead;  // the method has said which line

  std::string out = "{";
  out += "\"aa\": " + number(s.aa, 17);
  out += ", \"bb\": " + number(s.bb, 17);
  out += ", \"cc\": " + number(s.cc, 17);
  out += ", \"widthSlope\": " + number(s.widthSlope, 9);
  out += ", \"widthConst\": " + number(s.widthConst, 9);
  out += "}\n";
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

}  // namespace

void addCalibrateCommand(CLI::App& app) {
  auto a = std::make_shared<CalibrateArgs>();
  CLI::App* command =
      addCommand(app, "calibrate", kCalibrateUsage, [a] { return runCalibrate(*a); });
  addFile(command, a->file);
  addValue(command, "--method", a->method);
  addValue(command, "--type", a->type);
  addValue(command, "--gain", a->gain);
}

}  // namespace spk::cli
