// The report's files block written and read back (names that could end an
// HTML comment included), and the comparison of a report's numbers and files
// with a fresh run's: agreement, each kind of difference, one line each.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/report/report_check.h"

namespace spk {
namespace {

FileProvenance file(const std::string& name, const std::string& digest, std::uint64_t size) {
  FileProvenance f;
  f.name = name;
  f.read = !digest.empty();
  f.sha256 = digest;
  f.size = size;
  if (!f.read) f.why = "nincs ilyen fájl";
  return f;
}

const std::string kA(64, 'a'), kB(64, 'b'), kC(64, 'c');

TEST(ReportFiles, BlockReadsBackWhateverTheNames) {
  Provenance p;
  p.job = file("runs/week 49.ana", kA, 120);
  p.spectra = {file("a.mca", kB, 1000), file("x-->y <b>%41.mca", kC, 7),
               file("gone.mca", "", 0), file("tab\there\n.mca", kA, 3)};
  const std::string block = filesBlock(p);
  // Nothing inside can close the comment early.
  EXPECT_EQ(block.find("-->"), block.size() - 4);
  std::vector<ReportFile> back;
  ASSERT_TRUE(readFilesBlock("<html>\n" + block + "<p>text</p>", back));
  const std::vector<ReportFile> want = reportFiles(p);
  ASSERT_EQ(back.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(back[i].kind, want[i].kind);
    EXPECT_EQ(back[i].name, want[i].name);
    EXPECT_EQ(back[i].read, want[i].read);
    EXPECT_EQ(back[i].sha256, want[i].sha256);
    EXPECT_EQ(back[i].size, want[i].size);
  }
  EXPECT_FALSE(readFilesBlock("<html><!-- spektrum-numbers\nx = 1\n--></html>", back));
}

TEST(ReportFiles, DamagedBlocksKeepOnlyTheSoundLines) {
  const std::string good = "spectrum " + kA + " 12 a.mca\n";
  struct Case {
    std::string block;
    std::size_t files;
  };
  const Case cases[] = {
      {"<!-- spektrum-files\n" + good, 1},  // never closed: read to the end
      {"<!-- spektrum-files\n" + good + "spectrum " + kA + " 12x b.mca\n-->", 1},  // bad size
      {"<!-- spektrum-files\n" + good + "spectrum " + kA + " 99999999999999999999999 b.mca\n-->", 1},
      {"<!-- spektrum-files\nspectrum\nspectrum x\nspectrum x 1\n" + good + "-->", 1},  // short
      {"<!-- spektrum-files\nspectrum - - %zz%4\n-->", 1},  // unreadable, stray escapes kept
      {"<!-- spektrum-files\n-->", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    std::vector<ReportFile> out;
    EXPECT_TRUE(readFilesBlock(c.block, out));
    EXPECT_EQ(out.size(), c.files);
  }
  std::vector<ReportFile> out;
  ASSERT_TRUE(readFilesBlock("<!-- spektrum-files\nspectrum - - %zz%4\n-->", out));
  EXPECT_EQ(out[0].name, "%zz%4");
  EXPECT_FALSE(out[0].read);
}

TEST(ReportCheck, AgreementAndEachKindOfDifference) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ReportNumbers reported = {{"alpha", 0.05}, {"s1.l1.activity", 1286.424},
                                  {"s1.l1.activityUnc", 13.3}, {"s1.l2.energy", nan},
                                  {"s2.l1.activity", 12.5}};
  Provenance p;
  p.job = file("j.ana", kA, 10);
  p.spectra = {file("a.mca", kB, 100), file("b.mca", kC, 200)};
  const std::vector<ReportFile> files = reportFiles(p);

  // The same numbers (one off by a rounding of the last bit) and files.
  ReportNumbers same = reported;
  same[1].second = std::nextafter(same[1].second, 2000.0);
  CheckOutcome ok = compareWithReport(reported, same, files, files);
  EXPECT_TRUE(ok.reproduced());
  EXPECT_EQ(ok.numbers, 5);
  EXPECT_EQ(ok.files, 3);
  // The job file given by another path is still the job file.
  Provenance elsewhere = p;
  elsewhere.job.name = "../runs/j.ana";
  EXPECT_TRUE(compareWithReport(reported, same, files, reportFiles(elsewhere)).reproduced());

  // A changed number, a lost one, a new one; a changed and a lost file.
  ReportNumbers now = {{"alpha", 0.05}, {"s1.l1.activity", 1290.5}, {"s1.l1.activityUnc", 13.3},
                       {"s1.l2.energy", nan}, {"s3.l1.activity", 4.25}};
  Provenance q = p;
  q.spectra[0] = file("a.mca", kA, 101);
  q.spectra[1] = file("b.mca", "", 0);
  const CheckOutcome bad = compareWithReport(reported, now, files, reportFiles(q));
  EXPECT_FALSE(bad.reproduced());
  const std::vector<std::string> want = {
      "s1.l1.activity: reported " + fullPrecision(1286.424) + ", recomputed " + fullPrecision(1290.5),
      "s2.l1.activity: reported " + fullPrecision(12.5) + ", recomputed none",
      "s3.l1.activity: reported none, recomputed " + fullPrecision(4.25),
      "file a.mca: reported " + kB + " (100 bytes), now " + kA + " (101 bytes)",
      "file b.mca: reported " + kC + " (200 bytes), now not readable",
  };
  EXPECT_EQ(bad.differences, want);
}

// Nuclides named "Ra-226" and "Ra 226" share a key: each occurrence of a key
// is compared with the same occurrence of the new run's.
TEST(ReportCheck, RepeatedKeysAreComparedInOrder) {
  const std::string k = "s1.nuclide.Ra-226.activity";
  const ReportNumbers twice = {{k, 41.5}, {"s1.index", 0.3}, {k, 38.25}};
  EXPECT_TRUE(compareWithReport(twice, twice, {}, {}).reproduced());

  struct Case {
    ReportNumbers now;
    std::vector<std::string> differences;
  };
  const Case cases[] = {
      {{{k, 38.25}, {"s1.index", 0.3}, {k, 41.5}},
       {k + ": reported " + fullPrecision(41.5) + ", recomputed " + fullPrecision(38.25),
        k + ": reported " + fullPrecision(38.25) + ", recomputed " + fullPrecision(41.5)}},
      {{{k, 41.5}, {"s1.index", 0.3}}, {k + ": reported " + fullPrecision(38.25) + ", recomputed none"}},
      {{{k, 41.5}, {"s1.index", 0.3}, {k, 38.25}, {k, 7.0}},
       {k + ": reported none, recomputed " + fullPrecision(7.0)}},
  };
  for (const Case& c : cases) {
    const CheckOutcome o = compareWithReport(twice, c.now, {}, {});
    EXPECT_EQ(o.numbers, 3);
    EXPECT_EQ(o.differences, c.differences);
  }
}

TEST(ReportCheck, FullPrecisionReadsBackExactly) {
  for (double v : {0.1, 1286.4240000000001, -3.0e-300, 6.02214076e23, 0.0}) {
    const std::string t = fullPrecision(v);
    EXPECT_EQ(std::stod(t), v) << t;
  }
}

}  // namespace
}  // namespace spk
