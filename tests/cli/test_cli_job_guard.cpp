// spektrum-cli analyse and the drift guard: a job whose second spectrum moved
// says so in one message line per flag and still ends with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/natural_spectrum.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;
using spk::test::naturalMca;
using spk::test::naturalSpectrum;

class CliJobGuard : public ::testing::Test {
 protected:
  CliJobGuard() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_cli_guard_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir / "job");
  }
  ~CliJobGuard() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / "job" / name, std::ios::binary) << text;
  }
  // The two-spectrum job with the second spectrum shifted by `shift` channels.
  fs::path makeJob(double shift, int mode) {
    write("first.mca", naturalMca(naturalSpectrum(0)));
    write("second.mca", naturalMca(naturalSpectrum(shift)));
    write("drift.ana", spk::test::naturalJob(mode));
    return dir / "job" / "drift.ana";
  }
  CliRun run(const std::string& args) { return spk::test::runCli("analyse " + args, dir / "io"); }

  fs::path dir;
};

const std::string kDrift = "message: kalibráció elcsúszása: ";

// The drift lines of stderr; every line there must be a message line.
std::vector<std::string> driftLines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);) {
    EXPECT_EQ(l.rfind("message: ", 0), 0u) << l;
    if (l.rfind(kDrift, 0) == 0) out.push_back(l);
  }
  return out;
}

TEST_F(CliJobGuard, DriftIsSaidOnStderrAndTheStatusStaysZero) {
  struct Case {
    double shift;
    // 0: the job file's calibration without a width function (the job's own
    // line fit refuses its window and says so; the guard still measures);
    // 3: every spectrum calibrated again by its lines.
    int mode;
    std::size_t flags;
  };
  for (const Case c : {Case{2.0, 0, 4}, Case{0.1, 0, 0}, Case{2.0, 3, 4}, Case{0.1, 3, 0}}) {
    SCOPED_TRACE("shift " + std::to_string(c.shift) + ", mode " + std::to_string(c.mode));
    const fs::path job = makeJob(c.shift, c.mode);
    const CliRun r = run("--quiet \"" + job.string() + "\"");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = driftLines(r.err);
    EXPECT_EQ(lines.size(), c.flags) << r.err;
    for (const std::string& l : lines) {
      EXPECT_EQ(l.rfind(kDrift + "second.mca, ", 0), 0u) << l;
      EXPECT_NE(l.find("first.mca"), std::string::npos) << l;
    }
  }
}

}  // namespace
