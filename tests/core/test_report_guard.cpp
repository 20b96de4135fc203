// The report's provenance and drift sections: the drift guard's table with
// its flags, its numbers in the numbers block, the provenance rows and the
// files block that --check reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/analysis/job.h"
#include "core/report/report.h"
#include "core/report/report_check.h"
#include "core/session/session.h"
#include "core/session/sha256.h"
#include "support/fake_ui.h"
#include "support/natural_spectrum.h"

namespace spk {
namespace {

namespace fs = std::filesystem;

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ReportGuard : public ::testing::Test {
 protected:
  ReportGuard() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_rguard_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
  }
  ~ReportGuard() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  JobResult run(double shift) {
    std::ofstream((dir / "first.mca").string(), std::ios::binary)
        << test::naturalMca(test::naturalSpectrum(0));
    std::ofstream((dir / "second.mca").string(), std::ios::binary)
        << test::naturalMca(test::naturalSpectrum(shift));
    std::ofstream((dir / "job.ana").string(), std::ios::binary) << test::naturalJob(3);
    test::FakeUi ui;
    Session s(&ui);
    s.jobFolder = dir.string() + "/";
    s.jobFileName = "job.ana";
    return runJob(s);
  }
  fs::path dir;
};

TEST_F(ReportGuard, DriftTableFlagsAndNumbers) {
  for (const double shift : {2.0, 0.0}) {
    SCOPED_TRACE(shift);
    const JobResult r = run(shift);
    ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
    const JobReport rep = buildReport(r);
    ASSERT_EQ(rep.driftGuard.natural.size(), 2u);
    ASSERT_EQ(rep.driftGuard.comparisons.size(), 1u);
    const std::size_t flags = driftMessages(r.drift[0], "first.mca").size();
    EXPECT_EQ(rep.drift.size(), flags);
    EXPECT_EQ(flags, shift > 0 ? kDriftLineEnergies.size() : 0u);
    for (const DriftFlag& f : rep.drift) {
      EXPECT_EQ(f.spectrum, 2);
      EXPECT_NE(f.what.find("csatornával eltolódott"), std::string::npos) << f.what;
    }

    const std::string html = reportHtml(rep);
    EXPECT_NE(html.find("<table id=\"drift\">"), std::string::npos);
    EXPECT_EQ(countOf(html, "<td class=\"drifted\">"), flags);
    EXPECT_NE(html.find(shift > 0 ? "flags (marked below)" : "No line drifted."), std::string::npos);

    // Every line's numbers, under keys with its energy.
    const auto numbers = rep.numbers();
    auto number = [&](const std::string& key) {
      for (const auto& [k, v] : numbers)
        if (k == key) return v;
      ADD_FAILURE() << "no " << key;
      return 0.0;
    };
    const DriftComparison& c = r.drift[0].lines[1];
    ASSERT_EQ(c.energy, 1460.8);
    EXPECT_EQ(number("s2.drift.1460.8.shift"), c.shift);
    EXPECT_EQ(number("s2.drift.1460.8.combinedUnc"), c.combinedUnc);
    EXPECT_EQ(number("s1.natural.2614.5.centroid"), r.spectra[0].naturalLines[0].centroid);
    EXPECT_EQ(number("s2.natural.511.0.widthKeV"), r.spectra[1].naturalLines[3].widthKeV);
  }
}

TEST_F(ReportGuard, ProvenanceRowsFilesTableAndBlock) {
  const JobResult r = run(0.0);
  JobReport rep = buildReport(r);
  // Without provenance the page has neither the section nor the block.
  EXPECT_EQ(reportHtml(rep).find("spektrum-files"), std::string::npos);

  // The job's own record of what it read gives the files.
  const Provenance p = provenanceOfJob("1.2.3", "job.ana", r);
  ASSERT_EQ(p.spectra.size(), 2u);
  EXPECT_EQ(p.spectra[0].name, "first.mca");
  EXPECT_EQ(p.spectra[1].name, "second.mca");
  EXPECT_TRUE(fs::equivalent(p.job.path, dir / "job.ana"));
  attachProvenance(rep, p);
  const std::string html = reportHtml(rep);
  EXPECT_NE(html.find("<h2>Provenance</h2>"), std::string::npos);
  EXPECT_NE(html.find("Spektrum 1.2.3"), std::string::npos);
  EXPECT_NE(html.find(p.createdUtc), std::string::npos);
  for (const char* f : {"first.mca", "second.mca"}) {
    std::string bytes;
    std::ifstream in((dir / f).string(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    const std::string row = "<tr><td class=\"name\">" + std::string(f) + "</td><td>" +
                            std::to_string(bytes.size()) + "</td><td class=\"name hash\">" +
                            sha256Hex(bytes) + "</td></tr>";
    EXPECT_NE(html.find(row), std::string::npos) << row;
  }
  std::vector<ReportFile> back;
  ASSERT_TRUE(readFilesBlock(html, back));
  const std::vector<ReportFile> want = reportFiles(p);
  ASSERT_EQ(back.size(), 3u);  // the job and each spectrum once
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(back[i].name, want[i].name);
    EXPECT_EQ(back[i].sha256, want[i].sha256);
  }
  // The page's own numbers read back as the report's.
  const auto numbers = readReportNumbers(html);
  EXPECT_TRUE(compareWithReport(numbers, rep.numbers(), back, want).reproduced());
}

}  // namespace
}  // namespace spk
