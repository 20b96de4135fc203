// The report's page as the check reads it: the head (hidden blocks and the
// rows that record the making of the report) read back the same in pieces of
// any size; the page compared word by word with a browser's idea of comments,
// whatever the pieces, naming where the first difference is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/report/report.h"
#include "core/report/report_check.h"
#include "core/report/report_page.h"

namespace spk {
namespace {

// A report of two spectra with a line each, and its provenance.
JobReport sampleReport() {
  JobReport r;
  r.jobPath = "/data/runs/week <49> & more.ana";
  r.outcome = "completed";
  for (int s = 1; s <= 2; ++s) {
    ReportSpectrum sp;
    sp.file = "sample_0" + std::to_string(s) + ".mca";
    sp.keyword = "ter";
    sp.liveTime = 3600;
    sp.massGrams = 500;
    ReportLine l;
    l.line = 1;
    l.energy = 1460.8;
    l.fitted = l.converged = true;
    l.channel = 1947.7 + s;
    l.centroidUnc = 0.05;
    l.fittedEnergy = 1460.9;
    l.sigmaKeV = 1.1;
    l.netArea = 7376.4 * s;
    l.netAreaUnc = 383.2;
    l.efficiency = 0.01;
    l.yield = 0.107;
    l.activity = 7376.4 * s;
    l.activityUnc = 3.8;
    l.limits.valid = true;
    l.limits.value = l.activity;
    l.limits.decisionThreshold = 12.5;
    l.limits.detectionLimitExists = true;
    l.limits.detectionLimit = 25.5;
    l.svg = "<svg viewBox=\"0 0 10 10\"><text x=\"1\" y=\"2\">1460.8 keV</text></svg>";
    sp.lines.push_back(l);
    r.spectra.push_back(sp);
  }
  r.columns = {{1, 1460.8}};
  Provenance p;
  p.version = "1.2.3";
  p.job = {"runs/week\n<49> & more.ana", "/data/runs/week <49> & more.ana", true, 479,
           std::string(64, 'a'), ""};
  p.spectra = {{"sample_01.mca", "/data/runs/sample_01.mca", true, 20525, std::string(64, 'b'), ""},
               {"sample_02.mca", "/data/runs/sample_02.mca", true, 19648, std::string(64, 'c'), ""}};
  p.createdUtc = "2026-12-12T17:31:57Z";
  p.host = "lab-pc";
  attachProvenance(r, p);
  return r;
}

// A page given in pieces of `size` bytes.
PageSource inPieces(const std::string& html, std::size_t size) {
  return [&html, size, at = std::size_t{0}](std::string& out) mutable {
    if (at >= html.size()) return false;
    const std::size_t n = std::min(size, html.size() - at);
    out.append(html, at, n);
    at += n;
    return true;
  };
}

TEST(ReportPage, HeadReadsTheSameInPiecesOfAnySize) {
  const JobReport rep = sampleReport();
  const std::string html = reportHtml(rep);
  const ReportHead whole = readReportHead(wholePage(html));
  ASSERT_TRUE(whole.hasNumbers);
  ASSERT_TRUE(whole.hasFiles);
  EXPECT_EQ(whole.numbers, rep.numbers());
  EXPECT_EQ(whole.files.size(), 3u);
  // The header's path and every stated row come back as written, a line
  // break and entities included.
  EXPECT_TRUE(whole.hasJobPath);
  EXPECT_EQ(whole.jobPath, rep.jobPath);
  ASSERT_EQ(whole.stated.size(), statedRowLabels().size());
  for (const auto& [label, value] : whole.stated) {
    const auto row = std::find_if(rep.provenance.begin(), rep.provenance.end(),
                                  [&](const ProvenanceRow& r) { return r.label == label; });
    ASSERT_NE(row, rep.provenance.end()) << label;
    EXPECT_EQ(value, row->value) << label;
  }
  for (std::size_t size : {1, 2, 3, 17, 4096}) {
    SCOPED_TRACE(size);
    const ReportHead h = readReportHead(inPieces(html, size));
    EXPECT_EQ(h.numbers, whole.numbers);
    EXPECT_EQ(h.stated, whole.stated);
    EXPECT_EQ(h.jobPath, whole.jobPath);
    ASSERT_EQ(h.files.size(), whole.files.size());
    for (std::size_t i = 0; i < h.files.size(); ++i) EXPECT_EQ(h.files[i].sha256, whole.files[i].sha256);
  }
}

TEST(ReportPage, ARebuiltReportTakesTheStatedRows) {
  const JobReport made = sampleReport();
  const std::string html = reportHtml(made);
  // The same job run later, elsewhere, on another computer.
  JobReport later = made;
  Provenance p = later.origin;
  p.version = "1.2.4";
  p.job.name = "week.ana";
  p.job.path = "elsewhere/week.ana";
  p.createdUtc = "2026-12-13T01:00:00Z";
  p.host = "";
  attachProvenance(later, p);
  later.jobPath = p.job.path;
  EXPECT_NE(firstPageDifference(wholePage(html), reportHtmlPieces(later)), "");
  takeStatedRows(later, readReportHead(wholePage(html)));
  EXPECT_EQ(firstPageDifference(wholePage(html), reportHtmlPieces(later)), "");
  // The digest of the job file is no stated row: it is compared.
  later.provenance[3].value = "479 bytes, SHA-256 " + std::string(64, 'd');
  EXPECT_NE(firstPageDifference(wholePage(html), reportHtmlPieces(later)).find("row \"Job file content\""),
            std::string::npos);
}

TEST(ReportPage, PiecesMakeNoDifference) {
  const JobReport rep = sampleReport();
  const std::string html = reportHtml(rep);
  std::string changed = html;
  const std::size_t at = changed.find("14752.8");
  ASSERT_NE(at, std::string::npos);
  changed[at] = '2';
  const std::string want = firstPageDifference(wholePage(changed), wholePage(html));
  EXPECT_EQ(want,
            "in \"Summary: activity concentration (Bq/kg)\", row \"sample_02.mca\", column "
            "\"1460.8 keV\": reported \"24752.8\", recomputed \"14752.8\"");
  for (std::size_t size : {1, 3, 64, 1000}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(firstPageDifference(inPieces(html, size), reportHtmlPieces(rep)), "");
    EXPECT_EQ(firstPageDifference(inPieces(changed, size), reportHtmlPieces(rep)), want);
  }
}

// What a browser shows, not what a simpler reader would take for a comment.
TEST(ReportPage, CommentsEndWhereABrowserEndsThem) {
  struct Case {
    std::string reported, recomputed;
    bool differs;
  };
  const Case cases[] = {
      {"<p><!-- hidden 1 -->7376 ± 383</p>", "<p>7376 ± 383</p>", false},
      {"<p>7376\n\n  ±   383</p>", "<p>7376 ± 383</p>", false},
      {"<p>73 76 ± 383</p>", "<p>7376 ± 383</p>", true},
      // "<!-->" and "<!--->" are whole comments; "--!>" ends one.
      {"<p><!-->5376<!-- 7376 --> ± 383</p>", "<p>7376 ± 383</p>", true},
      {"<p><!--->5376<!-- 7376 --> ± 383</p>", "<p>7376 ± 383</p>", true},
      {"<p><!-- x --!>5376<!-- --> ± 383</p>", "<p>7376 ± 383</p>", true},
      {"<p><!-- x --!>7376 ± 383</p>", "<p>7376 ± 383</p>", false},
      // In a title or a style a browser sees no comment.
      {"<title><!-- x --></title>", "<title></title>", true},
      {"<style><!-- x --></style>", "<style></style>", true},
      // A comment never closed hides the rest of the page.
      {"<p>7376</p><!-- <p>more</p>", "<p>7376</p>", false},
      {"<p>7376</p>", "<p>7376</p><p>more</p>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    EXPECT_EQ(!firstPageDifference(wholePage(c.reported), wholePage(c.recomputed)).empty(),
              c.differs);
    // The same in pieces of one byte.
    EXPECT_EQ(!firstPageDifference(inPieces(c.reported, 1), inPieces(c.recomputed, 1)).empty(),
              c.differs);
  }
}

TEST(ReportPage, ADifferenceIsShownOnOneLineNearWhereItIs) {
  // A long token (a picture's path) differing near its end, with a line break.
  const std::string path(200000, 'x');
  const std::string a = "<p><path d=\"" + path + "1\n\"/></p>", b = "<p><path d=\"" + path + "2\n\"/></p>";
  const std::string d = firstPageDifference(wholePage(a), wholePage(b));
  EXPECT_EQ(d.find('\n'), std::string::npos);
  EXPECT_NE(d.find("x1?\"/>\""), std::string::npos) << d;
  EXPECT_NE(d.find("x2?\"/>\""), std::string::npos) << d;
  EXPECT_LT(d.size(), 300u);
  // One page ends first.
  EXPECT_EQ(firstPageDifference(wholePage("<p>1</p>"), wholePage("<p>1</p><p>2</p>")),
            "reported the end of the page, recomputed \"<p>\"");
}

}  // namespace
}  // namespace spk
