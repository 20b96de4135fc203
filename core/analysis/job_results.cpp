#include "core/analysis/job_results.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/session/files.h"
#include "core/session/session.h"
#include "core/text/format.h"

namespace spk {

namespace {

bool empty(int fd) { return ::ftruncate(fd, 0) == 0; }

}  // namespace

FresExcRow::FresExcRow(const std::string& file, const NumberMarks& marks) : marks_(marks) {
  z_.text(file).text("; ");
}

void FresExcRow::cells(double activity, double activityErr) {
  z_.text(Format(activity, "0.000", marks_)).text("; ");
  z_.text(Format(activityErr, "0.000", marks_)).text("; ");
}

void FresExcRow::emptyCells() { z_.text("; ").text("; "); }

std::string fitresHeaderText(std::int16_t count) {
  ZonedLine z;
  z.number(count).text(
      "csucshely #, csucsenergia(keV), csucs-szigma (keV), ster, ster-hiba, "
      "Minta-Fajl.Akt (Bq/kg), F.Akt-hiba");
  return z.str();
}

std::string fitresResultText(const JobLineResult& l, bool selfAbsorption,
                             const NumberMarks& marks) {
  auto F = [&marks](double v, std::string_view pattern) { return Format(v, pattern, marks); };
  ZonedLine z;
  z.number(static_cast<std::int16_t>(l.line));
  z.text(F(l.channel, "###0.00  ")).zone();
  z.text(F(l.fittedEnergy, "####0.00  "));
  z.text(F(l.sigmaKeV, "###0.00  "));
  z.text(F(l.netArea, "######0  "));
  z.text(F(l.netAreaErr, "######0  ")).zone();
  z.text(F(l.activity, "######0.000  "));
  z.text(F(l.activityErr, "######0.000 "));
  if (selfAbsorption) z.text(F(l.efficiency, "  ##0.00%"));
  return z.str();
}

std::string fitresNoResultText(int line) {
  ZonedLine z;
  z.number(static_cast<std::int16_t>(line)).text(kNoResult);
  return z.str();
}

std::string fresExcHeaderText(const Session& s, bool selfAbsorption) {
  ZonedLine z;
  const int n = s.lineCount < 0 ? 0 : (s.lineCount > kMaxJobLines ? kMaxJobLines : s.lineCount);
  if (selfAbsorption) {
    z.text("filenév; ");
    for (int i = 1; i <= n; ++i)
      z.text(Format(s.lineEnergy[i], "####0.0", s.numberMarks)).text("; ").text("bizt; ");
  } else {
    z.text("fájlnév; ");
    for (int i = 1; i <= n; ++i)
      z.text("Ter(").text(generalFormat(s.lineEnergy[i], s.numberMarks)).text(");  bizt;  ");
  }
  return z.str();
}

bool ResultFiles::create(const std::string& folder, std::string* failedPath, std::string* why,
                         const std::function<bool()>& onBusy) {
  fitresPath_ = folder + kFitresName;
  fresExcPath_ = folder + kFresExcName;
  failedPath_.clear();
  why_.clear();
  if (writeNothing_) return true;
  // Two jobs in one folder would empty each other's files and interleave
  // their rows: the second waits for the first, or is refused.
  if (lock_.take(folder, false) == FolderLock::Outcome::Busy) {
    if (!onBusy || !onBusy()) {
      *failedPath = fitresPath_;
      *why = "egy másik futó feladat írja";
      return false;
    }
    lock_.take(folder, true);
  }
  const int a = openForWriting(fitresPath_, why);
  if (a < 0) {
    *failedPath = fitresPath_;
    lock_.release();
    return false;
  }
  const int b = openForWriting(fresExcPath_, why);
  if (b < 0) {
    ::close(a);
    *failedPath = fresExcPath_;
    lock_.release();
    return false;
  }
  const bool emptied = empty(a) && empty(b);
  // The records are appended by name from now on, each in one write.
  ::close(a);
  ::close(b);
  if (!emptied) {
    *failedPath = fitresPath_;
    *why = "írási hiba";
    lock_.release();
    return false;
  }
  return true;
}

bool ResultFiles::append(const std::string& path, const std::string& rows) {
  if (writeNothing_) return true;
  std::string why;
  if (appendRecord(path, rows, &why)) return true;
  failedPath_ = path;
  why_ = why;
  return false;
}

bool ResultFiles::fitresHeader(std::int16_t count) {
  return append(fitresPath_, fitresHeaderText(count) + '\n');
}

bool ResultFiles::fresExcHeader(const Session& s, bool selfAbsorption) {
  return append(fresExcPath_, fresExcHeaderText(s, selfAbsorption) + '\n');
}

bool ResultFiles::spectrumRows(const std::string& folder, const JobSpectrumResult& sp,
                               bool selfAbsorption, const NumberMarks& marks) {
  std::string fitres = folder + sp.file + '\n';
  FresExcRow exc(sp.file, marks);
  for (const JobLineResult& l : sp.lines) {
    if (l.fitted) {
      fitres += fitresResultText(l, selfAbsorption, marks);
      exc.cells(l.activity, l.activityErr);
    } else {
      fitres += fitresNoResultText(l.line);
      exc.emptyCells();
    }
    fitres += '\n';
  }
  // A spectrum is in both files or in neither: when its row cannot join
  // "fres_exc.txt", its rows leave "fitres.txt" again.
  if (writeNothing_) return true;
  std::error_code ec;
  const std::uintmax_t before = std::filesystem::file_size(fitresPath_, ec);
  const bool sized = !ec;
  if (!append(fitresPath_, fitres)) return false;
  if (append(fresExcPath_, exc.line().str() + '\n')) return true;
  if (sized) std::filesystem::resize_file(fitresPath_, before, ec);
  return false;
}

}  // namespace spk
