// spektrum-cli read: one spectrum as one JSON object.
#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/cli.h"
#include "core/session/session.h"
#include "core/text/format.h"

namespace spk::cli {
namespace {

constexpr const char* kReadUsage =
    "usage: spektrum-cli read FILE [--type mca|spm|xds]\n"
    "  Reads FILE as the main window does and prints one JSON object with\n"
    "  fileType, channelCount, gainFactor, aa, bb, cc, widthSlope, widthConst,\n"
    "  format, fileCalibration ({aa,bb,cc} or null), liveTime, realTime,\n"
    "  startTime (null when unknown) and counts (channels 1..channelCount).\n"
    "  SPE, CHN, N42, IEC 61455 and CSV files are known by their content (CSV\n"
    "  by its .csv extension). The type defaults to the file's\n"
    "  extension when it is mca, spm or xds, else mca.\n"
    "  Exit status: 0 read, 1 usage, 2 file not read (the reason on stderr).\n";

int usageError(const std::string& why) { return cli::usageError("read", kReadUsage, why); }

struct ReadArgs {
  std::string file;
  Given type;
};

// JSON has no infinity or NaN.
template <typename T>
std::string number(T v) {
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(v)) return "null";
  return generalFormat(v);
}

int runRead(const ReadArgs& a) {
  const std::string& file = a.file;
  if (file.empty()) return usageError("no spectrum file given");
  std::string type;
  if (!spectrumType(a.type, file, type)) return usageError("--type must be mca, spm or xds");

  CliUi ui;
  Session s(&ui);
  if (!readSpectrumFile(s, file, type)) return kExitNotRead;

  std::string out;
  out.reserve(256 + static_cast<std::size_t>(s.channelCount) * 7);
  out += "{\"fileType\": " + jsonString(s.fileType);
  out += ", \"channelCount\": " + number(s.channelCount);
  out += ", \"gainFactor\": " + number(s.gainFactor);
  out += ", \"aa\": " + number(s.aa);
  out += ", \"bb\": " + number(s.bb);
  out += ", \"cc\": " + number(s.cc);
  out += ", \"widthSlope\": " + number(s.widthSlope);
  out += ", \"widthConst\": " + number(s.widthConst);
  out += ", \"format\": " + jsonString(s.fileInfo.format);
  if (const auto& c = s.fileInfo.fileCalibration)
    out += ", \"fileCalibration\": {\"aa\": " + number(c->aa) + ", \"bb\": " + number(c->bb) +
           ", \"cc\": " + number(c->cc) + "}";
  else
    out += ", \"fileCalibration\": null";
  out += ", \"liveTime\": " + (s.fileInfo.liveTime ? number(*s.fileInfo.liveTime) : "null");
  out += ", \"realTime\": " + (s.fileInfo.realTime ? number(*s.fileInfo.realTime) : "null");
  out += ", \"startTime\": " + (s.fileInfo.startTime.empty() ? "null" : jsonString(s.fileInfo.startTime));
  out += ", \"counts\": [";
  // Channels the store does not hold (an Amptek count 30001) are not listed.
  const int last = std::min(s.channelCount, kMaxChannel);
  for (int ch = 1; ch <= last; ++ch) {
    if (ch > 1) out += ", ";
    out += generalFormat(s.spectrumCounts[static_cast<std::size_t>(ch)]);
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

}  // namespace

void addReadCommand(CLI::App& app) {
  auto a = std::make_shared<ReadArgs>();
  CLI::App* command = addCommand(app, "read", kReadUsage, [a] { return runRead(*a); });
  addFile(command, a->file);
  addValue(command, "--type", a->type);
}

}  // namespace spk::cli
