#pragma once
// The two result files of an analysis job, "fitres.txt" and "fres_exc.txt",
// written row by row with print zones and number patterns; every row is
// flushed as soon as it is complete, so a job stopped half-way leaves every
// finished spectrum on disk.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/analysis/job.h"
#include "core/text/format.h"
#include "core/text/zoned.h"

namespace spk {

// Numbers with a pattern use the marks of the user's locale (the session's;
// those of the C locale where no locale was taken, as on the command line).

// One row of "fres_exc.txt": the file name, then two cells per line.
class FresExcRow {
 public:
  FresExcRow(const std::string& file, const NumberMarks& marks);
  void cells(double activity, double activityErr);
  void emptyCells();  // a line without a result keeps its two cells
  const ZonedLine& line() const { return z_; }

 private:
  ZonedLine z_;
  NumberMarks marks_;
};

// Texts of the rows, without their line break (tests compare them).
std::string fitresHeaderText(std::int16_t count);
std::string fitresResultText(const JobLineResult& l, bool selfAbsorption,
                             const NumberMarks& marks = {});
std::string fitresNoResultText(int line);
std::string fresExcHeaderText(const Session& s, bool selfAbsorption);

class ResultFiles {
 public:
  ResultFiles() = default;
  ResultFiles(const ResultFiles&) = delete;
  ResultFiles& operator=(const ResultFiles&) = delete;
  ~ResultFiles() { close(); }

  // Creates (empties) both files in folder (which ends in its separator).
  // Both are opened before either is emptied, so a folder where one of them
  // cannot be written leaves both as they were. On failure: the path and why.
  bool create(const std::string& folder, std::string* failedPath, std::string* why);
  void close();
  // From now on nothing is opened or written, and every row counts as
  // written: a job run again to check its numbers leaves its files alone.
  void writeNothing() { writeNothing_ = true; }

  bool fitresHeader(std::int16_t count);
  bool fresExcHeader(const Session& s, bool selfAbsorption);
  bool spectrumRow(const std::string& path);
  bool resultRow(const JobLineResult& l, bool selfAbsorption, const NumberMarks& marks);
  bool noResultRow(int line);
  bool fresExcRow(const FresExcRow& row);

  const std::string& fitresPath() const { return fitresPath_; }
  const std::string& fresExcPath() const { return fresExcPath_; }

 private:
  bool put(std::FILE* f, const std::string& row) const;
  bool writeNothing_ = false;
  std::FILE* fitres_ = nullptr;
  std::FILE* fresExc_ = nullptr;
  std::string fitresPath_, fresExcPath_;
};

}  // namespace spk
