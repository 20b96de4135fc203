#pragma once
// The two result files of an analysis job, "fitres.txt" and "fres_exc.txt",
// written with print zones and number patterns. Each header and each
// spectrum's rows reach a file as one record, on disk as soon as the
// spectrum is done, so a job stopped half-way leaves every finished spectrum
// there; a write that fails leaves the file as it was before that record,
// never half a row.
#include <cstdint>
#include <functional>
#include <string>

#include "core/analysis/job.h"
#include "core/session/files.h"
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

  // Creates (empties) both files in folder (which ends in its separator).
  // Both are opened before either is emptied, so a folder where one of them
  // cannot be written leaves both as they were. On failure: the path and why.
  // The folder's result files are this job's alone until it ends: when
  // another job (of this process or another) writes them now, `onBusy` is
  // asked, and true waits for that job to end, false (or no `onBusy`)
  // refuses.
  bool create(const std::string& folder, std::string* failedPath, std::string* why,
              const std::function<bool()>& onBusy = {});
  // From now on nothing is opened or written, and every record counts as
  // written: a job run again to check its numbers leaves its files alone.
  void writeNothing() { writeNothing_ = true; }

  // Each appends one record; false when it did not reach its file whole
  // (the file is then as it was before it), with failedPath() and why().
  bool fitresHeader(std::int16_t count);
  bool fresExcHeader(const Session& s, bool selfAbsorption);
  // The rows of one spectrum: its path (folder + file as the job names it)
  // and a row per line in "fitres.txt", its row in "fres_exc.txt"; on a
  // failure the spectrum is in neither file.
  bool spectrumRows(const std::string& folder, const JobSpectrumResult& sp, bool selfAbsorption,
                    const NumberMarks& marks);

  const std::string& fitresPath() const { return fitresPath_; }
  const std::string& fresExcPath() const { return fresExcPath_; }
  const std::string& failedPath() const { return failedPath_; }
  const std::string& why() const { return why_; }

 private:
  bool append(const std::string& path, const std::string& rows);
  std::string fitresPath_, fresExcPath_;
  std::string failedPath_, why_;
  FolderLock lock_;
  bool writeNothing_ = false;
};

}  // namespace spk
