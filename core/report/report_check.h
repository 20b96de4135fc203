#pragma once
// Checking a report against a fresh run of its job: the report carries its
// numbers at full precision and the digest of every file it was made from, in
// two comment blocks that a reader of the page does not see:
//   <!-- spektrum-files
//   job SHA256 SIZE NAME
//   spectrum SHA256 SIZE NAME
//   -->
// (NAME as the job writes it, with '%', '-', '<', '>' and control characters
// written as %XX so that no name can end the comment). A file that could not
// be read has "-" for its digest and size.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/provenance.h"

namespace spk {

struct ReportFile {
  std::string kind;  // "job" or "spectrum"
  std::string name;
  bool read = false;
  std::string sha256;
  std::uint64_t size = 0;
};

// The files block of a provenance, and the files a page's block names; false
// when the page has no files block.
std::string filesBlock(const Provenance& p);
bool readFilesBlock(const std::string& html, std::vector<ReportFile>& out);

// A name of the files block back as the job wrote it.
std::string decodeFileName(const std::string& s);

// The files of a provenance as the block lists them.
std::vector<ReportFile> reportFiles(const Provenance& p);

using ReportNumbers = std::vector<std::pair<std::string, double>>;

struct CheckOutcome {
  int numbers = 0;  // numbers of the report that were compared
  int files = 0;    // files of the report that were compared
  // One line per number or file that is not reproduced, in the report's order:
  //   KEY: reported V, recomputed W        (none where a side has no such number)
  //   file NAME: reported SHA256 (N bytes), now SHA256 (M bytes)
  std::vector<std::string> differences;
  bool reproduced() const { return differences.empty(); }
};

// Two numbers agree when both are NaN, or they differ by at most 1e-12 of
// the larger magnitude: the same program on the same bytes gives the same
// bits, and the margin only spares the last bit a different compiler may round
// otherwise. Files agree when both were read with the same digest and size.
CheckOutcome compareWithReport(const ReportNumbers& reported, const ReportNumbers& recomputed,
                               const std::vector<ReportFile>& reportedFiles,
                               const std::vector<ReportFile>& nowFiles);

// A number as the numbers block writes it (shortest form that reads back
// exactly, at most 17 significant digits).
std::string fullPrecision(double v);

}  // namespace spk
