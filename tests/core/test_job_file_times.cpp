// A spectrum record whose live time is "fajl" or left empty takes the live
// time the spectrum file holds (SPE $MEAS_TIM:, CHN header), read when the
// record runs; a file that holds none stops the job naming the record. Jobs
// that write their times keep reading them as before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/job.h"
#include "core/session/session.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

namespace fs = std::filesystem;

// Counts of a flat floor with two Gaussian peaks at 300 and 661.7 keV (0.5
// keV per channel), the first count being channel 1.
std::vector<std::uint32_t> counts() {
  std::vector<std::uint32_t> c;
  for (int ch = 1; ch <= 2048; ++ch) {
    double v = 20;
    for (const auto& [at, area] : {std::pair{600.0, 20000.0}, std::pair{1323.4, 8000.0}}) {
      const double z = (ch - at) / 4.0;
      v += area * std::exp(-0.5 * z * z) / (2.50662827 * 4.0);
    }
    c.push_back(static_cast<std::uint32_t>(std::lround(v)));
  }
  return c;
}

std::string speText(const std::string& measTim) {
  std::string t = "$SPEC_ID:\ntest\n$DATE_MEA:\n10/11/2013 10:30:10\n";
  if (!measTim.empty()) t += "$MEAS_TIM:\n" + measTim + "\n";
  t += "$DATA:\n0 2047\n";
  for (std::uint32_t v : counts()) t += std::to_string(v) + "\n";
  return t;
}

std::string mcaText() {
  std::string t = "<<PMCA SPECTRUM>>\nTAG - test\n<<DATA>>\n";
  for (std::uint32_t v : counts()) t += std::to_string(v) + "\n";
  return t + "<<END>>\n";
}

// The 32-byte CHN header (times in 20 ms ticks) and one 32-bit count per channel.
std::string chnBytes(std::uint32_t liveTicks, std::uint32_t realTicks) {
  std::string d(32, '\0');
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    d[at] = static_cast<char>(v & 0xff);
    d[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, static_cast<std::uint16_t>(v & 0xffff));
    put16(at + 2, static_cast<std::uint16_t>(v >> 16));
  };
  put16(0, 0xffff);
  put16(2, 1);
  put16(4, 1);
  d.replace(6, 2, "10");
  put32(8, realTicks);
  put32(12, liveTicks);
  d.replace(16, 8, "11Oct131");
  d.replace(24, 4, "1030");
  put16(28, 0);
  const std::vector<std::uint32_t> c = counts();
  put16(30, static_cast<std::uint16_t>(c.size()));
  for (std::uint32_t v : c) {
    d.resize(d.size() + 4);
    put32(d.size() - 4, v);
  }
  return d;
}

class JobFileTimesTest : public ::testing::Test {
 protected:
  JobFileTimesTest() : s(&ui) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_jobtimes_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    folder = dir.string() + "/";
    s.widthSlope = 0.0f;
    s.widthConst = 2.0f;
    write("a.spe", speText("1234 1300"));
    write("a.chn", chnBytes(1234 * 50 + 25, 1300 * 50));  // 1234.5 s live
    write("a.mca", mcaText());                            // no live time at all
    write("nolive.spe", speText(""));
  }
  ~JobFileTimesTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  JobResult run(const std::string& records) {
    write("job.ana", "job\nnotes\nthird line\n"
                     "vonal, 2, 0, 4000, 300, 0.05, 0.8, 661.7, 0.02, 0.85\n"
                     "kalabc, 0.5, 0, 0\n" + records);
    s.jobFolder = folder;
    s.jobFileName = "job.ana";
    return runJob(s, JobOptions{});
  }

  test::FakeUi ui;
  Session s;
  fs::path dir;
  std::string folder;
};

// Each way of leaving the time to the file gives what the written time gives.
TEST_F(JobFileTimesTest, FajlAndAnEmptyFieldTakeTheFilesLiveTime) {
  struct Case {
    const char* record;   // the record as the job writes it
    const char* written;  // the same record with the file's live time written
    double live;
  };
  const Case cases[] = {
      {"ter, a.spe, 0, fajl, 500\n", "ter, a.spe, 0, 1234, 500\n", 1234},
      {"ter, a.spe, 0, , 500\n", "ter, a.spe, 0, 1234, 500\n", 1234},
      {"ter, a.spe, 0,,500\n", "ter, a.spe, 0, 1234, 500\n", 1234},
      {"cster, a.chn, 0, \"fajl\", 500\n", "cster, a.chn, 0, 1234.5, 500\n", 1234.5},
      {"ter, a.chn, 0, fajl, 500\n", "ter, a.chn, 0, 1234.5, 500\n", 1234.5},
      // The time was the record's last field: nothing after the comma, or
      // the line ends after the mode, and the next record follows.
      {"hatter, a.spe, 0,\nter, a.chn, 0, 1234.5, 500\n",
       "hatter, a.spe, 0, 1234\nter, a.chn, 0, 1234.5, 500\n", 1234},
      {"hatter, a.spe, 0\nter, a.chn, 0, 1234.5, 500\n",
       "hatter, a.spe, 0, 1234\nter, a.chn, 0, 1234.5, 500\n", 1234},
      {"hatter, a.spe, 0, fajl\n", "hatter, a.spe, 0, 1234\n", 1234},
      {"hatter, a.chn, 0,", "hatter, a.chn, 0, 1234.5", 1234.5},
  };
  for (const Case& c : cases) {
    const JobResult fromFile = run(c.record);
    ASSERT_EQ(fromFile.end, JobResult::End::Completed) << c.record << fromFile.error;
    const JobResult written = run(c.written);
    ASSERT_EQ(written.end, JobResult::End::Completed) << c.written << written.error;
    ASSERT_EQ(fromFile.spectra.size(), written.spectra.size()) << c.record;
    EXPECT_DOUBLE_EQ(fromFile.spectra[0].t, c.live) << c.record;
    for (std::size_t k = 0; k < written.spectra.size(); ++k) {
      const auto& a = fromFile.spectra[k].lines;
      const auto& b = written.spectra[k].lines;
      ASSERT_EQ(a.size(), b.size());
      ASSERT_FALSE(a.empty());
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(a[i].fitted) << c.record;
        EXPECT_EQ(a[i].activity, b[i].activity) << c.record;
        EXPECT_EQ(a[i].activityErr, b[i].activityErr) << c.record;
        EXPECT_EQ(a[i].bkgRate, b[i].bkgRate) << c.record;
      }
    }
    EXPECT_TRUE(ui.messages.empty()) << c.record;
  }
}

// The time is taken when the record runs: the job parses while the file
// does not exist yet, and a file that holds no live time stops the job there,
// after the spectra before it were written.
TEST_F(JobFileTimesTest, AFileWithoutALiveTimeIsRefusedNamingTheRecord) {
  const ParsedJob parsed =
      parseJob("a\nb\nc\nter, later.spe, 0, fajl, 500\nhatter, later.spe, 0,\n", 0, false);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  ASSERT_EQ(parsed.records.size(), 2u);
  for (const JobRecord& r : parsed.records) EXPECT_TRUE(r.liveFromFile) << r.keyword;

  for (const char* file : {"a.mca", "nolive.spe"}) {
    ui.messages.clear();
    const JobResult r =
        run("ter, a.spe, 0, fajl, 500\nter, " + std::string(file) + ", 0, fajl, 500\n");
    EXPECT_EQ(r.end, JobResult::End::Failed) << file;
    EXPECT_EQ(r.error, "az ana-fájl leállt: " + folder + "job.ana, 7. sor, \"ter\" rekord: " +
                           "a spektrumfájlban nincs élő idő, így a mérési idő (t) nem vehető a " +
                           "fájlból: " + folder + file);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, r.error);
    EXPECT_EQ(r.spectra.size(), 1u) << file;  // the first spectrum's rows stand
  }
}

// Written times read as ever: a number on the next line is still the time,
// and words that are not "fajl" are still refused.
TEST_F(JobFileTimesTest, WrittenTimesReadAsBefore) {
  const ParsedJob next = parseJob("a\nb\nc\nter, x.spe, 0,\n3600, 5\n", 0, false);
  ASSERT_TRUE(next.ok) << next.error;
  ASSERT_EQ(next.records.size(), 1u);
  EXPECT_FALSE(next.records[0].liveFromFile);
  EXPECT_EQ(next.records[0].t, 3600);
  EXPECT_EQ(next.records[0].m, 5);
  for (const char* bad : {"ter, x.spe, 0, fajlok, 5\n", "ter, x.spe, 0, FILE, 5\n",
                          "ter, x.spe, 0, 0, 5\n"}) {
    const ParsedJob p = parseJob(std::string("a\nb\nc\n") + bad, 0, false);
    EXPECT_FALSE(p.ok) << bad;
    EXPECT_NE(p.error.find("a mérési idő (t)"), std::string::npos) << p.error;
  }
}

}  // namespace
}  // namespace spk
