// Analysis job files through the whole job run: the bytes are the job file,
// run over small spectra of every type in a scratch folder, with the line
// fits, calibrations, background rates and both result files. The scratch
// folder is made once per process and removed when the process ends.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/analysis/job.h"
#include "core/report/report.h"
#include "core/session/session.h"

namespace {

namespace fs = std::filesystem;

std::string countsText(int values, double floor, double peakChannel, double area) {
  std::string t;
  for (int ch = 1; ch <= values; ++ch) {
    const double z = (ch - peakChannel) / 3.0;
    t += std::to_string(std::lround(floor + area * std::exp(-0.5 * z * z) / 7.52)) + "\n";
  }
  return t;
}

void removeScratch();

// Never destroyed, so that the removal at exit can still name it.
const std::string& scratch() {
  static const std::string* const folder = [] {
    std::string pattern = (fs::temp_directory_path() / "spk_fuzz_job_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const fs::path f(pattern);
    std::ofstream(f / "a.mca") << "<<PMCA SPECTRUM>>\n<<DATA>>\n"
                               << countsText(512, 20, 300, 5000) << "<<END>>\n";
    std::ofstream(f / "b.spm") << "512\n" << countsText(512, 10, 120, 3000);
    std::ofstream(f / "c.xds") << "256\n" << countsText(256, 5, 80, 2000) << "1.0\n0.02\nx\ny\n";
    auto* name = new std::string(pattern + "/");
    std::atexit(removeScratch);
    return name;
  }();
  return *folder;
}

void removeScratch() {
  std::error_code ec;
  fs::remove_all(scratch(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = scratch();
  {
    std::ofstream job(folder + "job.ana", std::ios::binary | std::ios::trunc);
    job.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  spk::Session s;  // a SilentUi answers every box with OK
  s.widthSlope = 0.0f;
  s.widthConst = 2.0f;
  s.jobFolder = folder;
  s.jobFileName = "job.ana";
  const spk::JobResult r = spk::runJob(s);
  // What the job reports holds together: no more spectra than it counted,
  // no more lines than the tables take.
  if (static_cast<int>(r.spectra.size()) > r.spectrumTotal) std::abort();
  for (const auto& sp : r.spectra)
    if (sp.lines.size() > static_cast<std::size_t>(spk::kMaxJobLines)) std::abort();
  if (s.displayMode != 1) std::abort();
  // Whatever the job held, its report is built and written, and the numbers
  // block gives back every number under its key, to the bit.
  if (r.ok()) {
    const spk::JobReport rep = spk::buildReport(r);
    const auto numbers = rep.numbers();
    const auto read = spk::readReportNumbers(spk::reportHtml(rep));
    if (read.size() != numbers.size()) std::abort();
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (read[i].first != numbers[i].first) std::abort();
      const double a = read[i].second, b = numbers[i].second;
      if (!(a == b || (std::isnan(a) && std::isnan(b)))) std::abort();
    }
  }
  return 0;
}
