// The report's words in Hungarian: a page with every kind of row, note and
// flag the writer has (background, lines without a peak or not identified, a
// multiplet, limits below the threshold, a curve, a decay correction, drift,
// provenance) has a Hungarian for each, says so in <html lang>, and is read
// back by the check as Hungarian with its labels in English.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/report/report.h"
#include "core/report/report_page.h"
#include "core/report/report_words.h"

namespace spk {
namespace {

ReportLine fittedLine(int n, double energy) {
  ReportLine l;
  l.line = n;
  l.energy = energy;
  l.fitted = l.converged = true;
  l.channel = energy / 0.75;
  l.centroidUnc = 0.05;
  l.fittedEnergy = energy + 0.1;
  l.sigmaKeV = 1.1;
  l.netArea = 5000;
  l.netAreaUnc = 90;
  l.continuum = 800;
  l.efficiency = 0.01;
  l.yield = 0.5;
  l.activity = 120;
  l.activityUnc = 6;
  l.limits.valid = true;
  l.limits.value = 120;
  l.limits.decisionThreshold = 4;
  l.limits.detectionLimitExists = true;
  l.limits.detectionLimit = 8;
  l.energyTolerance = 1.2;
  for (const char* c : {"counting", "background", "efficiency", "yield", "mass", "time",
                        "efficiency curve", "half-life"})
    l.budget.push_back({c, 1.0, 0.125});
  return l;
}

// Everything the page can say, once.
JobReport everyKindOfRow(ReportLanguage language) {
  JobReport r;
  r.options.language = language;
  r.jobPath = "/data/week.ana";
  r.outcome = "completed";
  JobEfficiencyFile curve{"eff.json", "/data/eff.json", "cal.mca", "cal.cert", "2026-01-01", 40, 2000};
  r.efficiencyFiles = {curve};

  ReportSpectrum bg;
  bg.file = "bg.mca";
  bg.keyword = "hatter";
  bg.background = true;
  bg.liveTime = 86400;
  bg.calibrationHow = "kept from before";
  ReportLine bl = fittedLine(1, 1460.8);
  bl.converged = false;
  bg.lines = {bl};
  r.spectra.push_back(bg);

  for (int variant = 0; variant < 3; ++variant) {
    ReportSpectrum s;
    s.file = "sample_" + std::to_string(variant) + ".mca";
    s.keyword = "ter";
    s.liveTime = 3600;
    s.massGrams = 500;
    s.calibrationLines = variant;  // none, one, two
    s.calibrationUnc = 0.05;
    s.calibrationHow = variant == 0 ? "given in the job (\"kalabc\")" : "kept from before";
    s.hasCurve = variant != 1;
    s.curve = curve;
    s.decayCorrected = variant != 2;
    s.referenceTime = "2026-01-01T00:00:00Z";
    s.startTime = "2026-02-01T08:00:00Z";
    s.startZone = "+01:00";
    if (variant == 2) s.budget = {0.05, 0.01, 0.001, 0.0005};
    ReportLine plain = fittedLine(1, 1460.8);
    plain.coincidence = 0.97;
    plain.coincidenceUnc = 0.01;
    ReportLine below = fittedLine(2, 609.3);
    below.limits.value = 1;
    below.limits.decisionThreshold = 4;
    below.coincidenceNote = "no cascade data";
    ReportLine other = fittedLine(3, 351.9);
    other.identified = false;
    ReportLine multi = fittedLine(4, 2614.5);
    multi.multiplet = true;
    multi.multipletPeaks = 2;
    multi.multipletLo = 3400;
    multi.multipletHi = 3520;
    multi.bkgRate = 0.01;
    multi.bkgRateUnc = 0.001;
    ReportLine none;
    none.line = 5;
    none.energy = 911.2;
    ReportLine noLimits = fittedLine(6, 583.2);
    noLimits.limits.valid = false;
    noLimits.limits.why = "background live time must be positive";
    noLimits.limits.detectionLimitExists = false;
    s.lines = {plain, below, other, multi, none, noLimits};
    ReportNuclide ra;
    ra.name = "Ra-226";
    ra.valid = true;
    ra.activity = 100;
    ra.activityUnc = 5;
    ra.limits = plain.limits;
    ra.notIdentified = {{3, 352.9}};
    ReportNuclide th = ra;
    th.name = "Th-232";
    th.limits = below.limits;
    ReportNuclide k = ra;
    k.name = "K-40";
    k.valid = false;
    s.nuclides = {ra, th, k};
    s.hasBuilding = variant != 0;
    s.building.valid = variant == 1;
    s.building.why = "a concentration is not a number";
    s.building.index = 1.2;
    s.building.indexUnc = 0.1;
    s.building.raEq = 300;
    s.building.raEqUnc = 10;
    r.spectra.push_back(s);
  }
  for (int l = 1; l <= 6; ++l) r.columns.emplace_back(l, 100.0 * l);

  // Drift: the first spectrum finds one line and not another; the second
  // drifted on one and was not compared on the other.
  NaturalLine found;
  found.energy = 1460.8;
  found.found = true;
  found.centroid = 1947.7;
  found.centroidUnc = 0.03;
  found.widthKeV = 1.2;
  NaturalLine missing;
  missing.energy = 2614.5;
  missing.why = "no peak in the window";
  r.driftGuard.natural = {{found, missing}, {found, missing}};
  DriftComparison drifted;
  drifted.state = DriftComparison::State::Drifted;
  drifted.shift = 0.5;
  drifted.combinedUnc = 0.05;
  drifted.shiftFlagged = true;
  DriftComparison notCompared;
  notCompared.why = "not found in the first spectrum";
  r.driftGuard.comparisons = {SpectrumDrift{"sample_0.mca", 2, {drifted, notCompared}}};
  r.drift = {{2, 1460.8, "moved"}, {2, 2614.5, "moved"}};

  Provenance p;
  p.version = "1.2.3";
  p.job = {"week.ana", "/data/week.ana", true, 479, std::string(64, 'a'), ""};
  p.spectra = {{"bg.mca", "/data/bg.mca", true, 20525, std::string(64, 'b'), ""},
               {"sample_0.mca", "/data/sample_0.mca", false, 0, "", "no such file"}};
  p.efficiencyFiles = {{"eff.json", "/data/eff.json", true, 900, std::string(64, 'c'), ""}};
  p.createdUtc = "2026-12-12T17:31:57Z";
  p.host = "lab-pc";
  attachProvenance(r, p);
  return r;
}

TEST(ReportLanguage, EveryWordOfThePageHasItsHungarian) {
  const std::string hu = reportHtml(everyKindOfRow(ReportLanguage::Hungarian));
  const std::vector<std::string> missing = untranslatedReportWords();
  std::string list;
  for (const std::string& m : missing) list += "\n  \"" + m + "\"";
  EXPECT_TRUE(missing.empty()) << "without Hungarian:" << list;
  EXPECT_NE(hu.find("<html lang=\"hu\">"), std::string::npos);
  for (const char* word : {"Kiértékelési jelentés", "Eredet", "A kalibráció elmozdulása",
                           "Összefoglalás: aktivitáskoncentráció (Bq/kg)", "nem azonosított",
                           "multiplett terület (2 csúcs", "Varianciahányadok", "felezési idő",
                           "Döntési küszöb (Bq/kg)", "a korábbi maradt", "befejeződött",
                           "nem olvasható: no such file", "479 bájt, SHA-256"})
    EXPECT_NE(hu.find(word), std::string::npos) << word;
  for (const char* word : {"Analysis report", "Provenance", "detection limit", "Variance shares",
                           "not identified", "kept from before", "completed"})
    EXPECT_EQ(hu.find(word), std::string::npos) << word;
}

TEST(ReportLanguage, TheEnglishPageKeepsItsWords) {
  const std::string en = reportHtml(everyKindOfRow(ReportLanguage::English));
  EXPECT_NE(en.find("<html lang=\"en\">"), std::string::npos);
  for (const char* word : {"<h1>Analysis report</h1>", "Variance shares", "kept from before",
                           "479 bytes, SHA-256", "<td>Job file</td>"})
    EXPECT_NE(en.find(word), std::string::npos) << word;
  EXPECT_EQ(en.find("Kiértékelési"), std::string::npos);
}

TEST(ReportLanguage, TheCheckReadsAHungarianPageAsHungarian) {
  for (ReportLanguage l : {ReportLanguage::English, ReportLanguage::Hungarian}) {
    const JobReport r = everyKindOfRow(l);
    const ReportHead head = readReportHead(wholePage(reportHtml(r)));
    EXPECT_EQ(head.language, l);
    ASSERT_TRUE(head.hasJobPath);
    EXPECT_EQ(head.jobPath, "/data/week.ana");
    // The stated rows under their English labels, as the rebuilt report has them.
    std::vector<std::string> labels;
    for (const auto& [label, value] : head.stated) labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Program", "Job file (as given)", "Job file",
                                                "Report made (UTC)", "Computer"}));
    JobReport again = everyKindOfRow(l);
    takeStatedRows(again, head);
    EXPECT_EQ(firstPageDifference(wholePage(reportHtml(r)), reportHtmlPieces(again)), "");
  }
}

TEST(ReportLanguage, WindowLanguagesChooseHungarianOrEnglish) {
  EXPECT_EQ(reportLanguageOfWindow(1), ReportLanguage::Hungarian);
  for (int lang = 2; lang <= 7; ++lang) EXPECT_EQ(reportLanguageOfWindow(lang), ReportLanguage::English);
  EXPECT_EQ(reportLanguageOfCode("hu"), ReportLanguage::Hungarian);
  EXPECT_EQ(reportLanguageOfCode("en"), ReportLanguage::English);
  EXPECT_EQ(reportLanguageOfCode("xx"), ReportLanguage::English);
  EXPECT_EQ(reportPictureLanguage(ReportLanguage::Hungarian), 1);
  EXPECT_EQ(reportPictureLanguage(ReportLanguage::English), 2);
  // Outside a Hungarian scope the words are the English ones.
  EXPECT_EQ(reportWord("Line "), "Line ");
  {
    const ReportLanguageScope hu(ReportLanguage::Hungarian);
    EXPECT_EQ(reportWord("Line "), "Vonal ");
    EXPECT_EQ(reportWordIfKnown("/a/path.mca"), "/a/path.mca");
  }
  EXPECT_EQ(reportWord("Line "), "Line ");
}

}  // namespace
}  // namespace spk
