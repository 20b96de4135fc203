#pragma once
// A report page as the check reads it, in pieces so that a page of thousands
// of spectra is never held whole.
//
// The check has two halves. The hidden blocks hold every number at full
// precision and the digests of the files; they are compared as numbers
// (report_check.h). The page a person reads is compared with the page the new
// run renders, word by word and tag by tag outside comments: a figure changed
// in a table, a result turned into "< detection limit", a digest edited in the
// provenance or a row hidden by a changed style all differ there. Only the
// rows that record the making of the report (program version, where the job
// file was, when and on which computer) cannot be made again: the new page
// takes them as the old page states them (takeStatedRows).
#include <string>
#include <utility>
#include <vector>

#include "core/report/report.h"
#include "core/report/report_check.h"

namespace spk {

// What the check needs from a page before it runs the job again.
struct ReportHead {
  ReportNumbers numbers;  // the numbers block, in order
  bool hasNumbers = false;
  std::vector<ReportFile> files;  // the files block
  bool hasFiles = false;
  // The job file's path as the page's header states it, and the provenance
  // rows of the making of the report (label, value), entities decoded.
  bool hasJobPath = false;
  std::string jobPath;
  std::vector<std::pair<std::string, std::string>> stated;
  // The page's language (<html lang="hu">): the check renders the page again in it.
  ReportLanguage language = ReportLanguage::English;
};

// Reads the head of a page: its hidden blocks and the stated rows. It stops
// after the provenance table, so the rest of a large page is not read twice.
// Lines longer than any the program writes there are skipped.
ReportHead readReportHead(const PageSource& page);

// The labels of the provenance rows that are taken as stated.
const std::vector<std::string>& statedRowLabels();

// Gives a rebuilt report the stated rows and job path of the page it is
// compared with; a row the page does not state keeps the new run's value
// (and so differs if the page lost it).
void takeStatedRows(JobReport& report, const ReportHead& head);

// The first place where two pages differ as a reader sees them: text and
// tags outside comments, whitespace between them not counted. Empty when they
// agree; otherwise where it is and what each page has there:
//   in "Summary: ...", row "a.mca", column "1460.8 keV": reported "5376",
//   recomputed "7376"
// The pieces of both pages are read as the comparison goes.
std::string firstPageDifference(const PageSource& reported, const PageSource& recomputed);

// A page held whole, as a source of one piece.
PageSource wholePage(const std::string& html);

}  // namespace spk
