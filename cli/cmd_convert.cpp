// spektrum-cli convert: a spectrum read as `read` reads it, written as a count
// list, N42.42-2011 XML or CSV.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "core/io/spectrum_export.h"
#include "core/session/files.h"
#include "core/session/session.h"

namespace spk::cli {
namespace {

constexpr const char* kConvertUsage =
    "usage: spektrum-cli convert FILE --to spm|n42|csv OUT [--type mca|spm|xds]\n"
    "  Reads FILE as `read` does and writes the spectrum to OUT: spm (the count\n"
    "  list), n42 (ANSI N42.42-2011 with the counts, the live and real time, the\n"
    "  start and the file's own energy calibration) or csv (\"Channel, Counts\",\n"
    "  or \"Energy (keV), Counts\" when the file carries a calibration). OUT is\n"
    "  replaced in one step; OUT must not be FILE itself (nor a link to it), a\n"
    "  symbolic link or anything but a regular file. Prints\n"
    "  {\"out\",\"to\",\"channelCount\"}.\n"
    "  Exit status: 0 written, 1 usage, 2 file not read or OUT not written.\n";

struct ConvertArgs {
  std::string file, out;
  Given to, type;
};

int usageError(const std::string& why) { return cli::usageError("convert", kConvertUsage, why); }

int runConvert(const ConvertArgs& a) {
  if (a.file.empty()) return usageError("no spectrum file given");
  if (!a.to) return usageError("--to is required");
  const std::string& to = a.to.text;
  if (to != "spm" && to != "n42" && to != "csv") return usageError("--to must be spm, n42 or csv");
  if (a.out.empty()) return usageError("no output file given");
  std::string type;
  if (!spectrumType(a.type, a.file, type)) return usageError("--type must be mca, spm or xds");

  CliUi ui;
  Session s(&ui);
  // `convert k.spe --to csv k.spe` would replace the spectrum it converts.
  if (const std::string in = inputNamedBy(a.out, {a.file}); !in.empty()) {
    s.ui().message("a fájl nem írható: " + a.out + ": " + sameAsInput(in), Buttons::Ok);
    return kExitNotRead;
  }
  if (!readSpectrumFile(s, a.file, type)) return kExitNotRead;

  SpectrumForExport e;
  const int last = std::min(s.channelCount, kMaxChannel);
  e.counts.assign(s.spectrumCounts.begin() + 1, s.spectrumCounts.begin() + 1 + std::max(last, 0));
  e.calibration = s.fileInfo.fileCalibration;
  e.liveTime = s.fileInfo.liveTime;
  e.realTime = s.fileInfo.realTime;
  e.startTime = s.fileInfo.startTime;
  const std::string text = to == "spm" ? spmText(e) : to == "n42" ? n42Text(e) : csvText(e);
  std::string why;
  if (!replaceFile(a.out, text, &why)) {
    s.ui().message("a fájl nem írható: " + a.out + ": " + why, Buttons::Ok);
    return kExitNotRead;
  }
  std::printf("{\"out\": %s, \"to\": %s, \"channelCount\": %zu}\n", jsonString(a.out).c_str(),
              jsonString(to).c_str(), e.counts.size());
  return kExitOk;
}

}  // namespace

void addConvertCommand(CLI::App& app) {
  auto a = std::make_shared<ConvertArgs>();
  CLI::App* command = addCommand(app, "convert", kConvertUsage, [a] { return runConvert(*a); });
  addFile(command, a->file);
  addPositional(command, "OUT", a->out);
  addValue(command, "--to", a->to);
  addValue(command, "--type", a->type);
}

}  // namespace spk::cli
