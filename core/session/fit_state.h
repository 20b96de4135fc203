#pragma once
// The fit's part of the shared state: parameter vectors, the queue of fit
// windows, the result table (see session.h).
#include <array>
#include <cstdint>
#include <string>

namespace spk {

constexpr int kMaxFitWindows = 100;    // fitWindows: records 1..100
constexpr int kMaxResults = 100;       // fitResults: records 1..100
constexpr int kFitParams = 20;         // fitPar, fitErr, fitDeriv, paramFree: 0..20

// One queued fit window and the results of its latest fit.
struct FitWindowRecord {
  std::int16_t lo = 0;
  std::int16_t hi = 0;
  std::array<float, 4> par{};     // 1 area, 2 sigma (channels), 3 centroid
  std::array<float, 4> parErr{};  // errors of par 1..3
  float netArea = 0;
  float netAreaErr = 0;
  float sigmaKeV = 0;
  std::string name;
  std::int16_t fitMode = 0;
  float energy = 0;  // nominal line energy, keV
  int status = 0;    // stop code of the window's last fit, 0 when not fitted
};

// One stored peak result: entries 1..3 area, sigma, centroid; 5..7 their
// errors; 8, 9 net area and its uncertainty; 10 sigma in keV.
using FitResultRecord = std::array<float, 11>;

// What the last driver fit reported, beyond the records (status line, command line).
struct LastFitInfo {
  bool fitted = false;  // false when the window was refused
  double redChi2 = 0;
  int status = 0;
  int iterations = 0;
  int lo = 0, hi = 0;
  double netArea = 0, netAreaErr = 0;
  double sigmaKeV = 0;
};

// The fit: the parameter vectors of the latest fit, the queue of fit windows,
// the result table and the peak list counter of the fit inspection window.
struct FitState {
  std::array<double, kFitParams + 1> fitPar{};
  std::array<double, kFitParams + 1> fitErr{};
  std::array<double, kFitParams + 1> fitDeriv{};  // written by gaussModelDerivs only
  std::array<std::int16_t, kFitParams + 1> paramFree{};
  std::array<std::string, 6> stopReasonText{};

  std::array<FitWindowRecord, kMaxFitWindows + 1> fitWindows{};
  std::int16_t windowIndex = 0;
  std::int16_t windowCount = 0;
  std::int16_t peakCalMode = 0;
  std::array<FitResultRecord, kMaxResults + 1> fitResults{};
  std::int16_t resultCount = 0;
  std::int16_t cancelFlag = 0;
  LastFitInfo lastFit;

  std::int16_t peakListCounter = 0;
  std::string lastPeakListName;
};

}  // namespace spk
