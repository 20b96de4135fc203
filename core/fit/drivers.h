#pragma once
// The peak fit drivers: start values, window widening, the fit, net area,
// results, and showing the fit in the fit inspection window.
#include <cstdint>
#include <string>

#include "core/session/session.h"

namespace spk {

// Interactive driver: fits record windowIndex + 1 of fitWindows, stores the
// results in that record and shows the fit in Dialog1.
void fitgauss(Session& s, int widen);

// Batch driver: fits lo..hi (widened in place), returns the peak parameters,
// appends to fitResults in modes 0 and 1, shows and asks in modes 1 and 3.
// Returns false when the window was refused (nothing fitted).
bool fitgaussAna(Session& s, int& lo, int& hi, double& area, double& sigma, double& centroid,
                 const std::string& label, int mode);

// Queues one fit window (record 1: channels lo..hi, its name and fit mode; no
// calibration run) and fits it with fitgauss(widen): the double-click on a
// peak and the command line's fit.
void fitOneWindow(Session& s, std::int16_t lo, std::int16_t hi, const std::string& name,
                  int fitMode, int widen);

// Every driver fit also leaves its status in s.lastFit.

// Start values of fitPar(1..5) from the counts of lo..hi; the centroid starts
// at the first channel of the largest count. lo and hi are widened in place (seven
// sigma from the width function, or five sigma from the half-maximum width
// when widen is 1) and then to at least 8 channels apart. Returns false, and
// changes neither fitPar nor lo and hi, when the values cannot be formed (a
// width that is not a number, a bound beyond a 16-bit channel).
bool startValuesByWidth(Session& s, int& lo, int& hi);
bool startValuesByHalfMax(Session& s, int& lo, int& hi, int widen);

// The channels of a peak's net area: Int(c - 3 sigma) - 2 .. Int(c + 3 sigma) + 2.
// The fit window draws the background under the same region.
struct PeakRegion {
  double lo = 0, hi = 0;
};
PeakRegion netAreaRegion(double centroid, double sigma);

// Net area of the last fit over peakLo..peakHi = Int(c -/+ 3 sigma) -/+ 2:
// counts minus the fitted background, only for a converged fit.
struct NetArea {
  double net = 0;
  double err = 0;
  double background = 0;  // fitted background counts under the region
  double peakLo = 0, peakHi = 0;
};
NetArea netAreaOf(const Session& s, int status);

// Fitted sigma in keV: E(centroid + sigma) - E(centroid).
double widthKeV(const Session& s);

// Messages of the drivers.
inline constexpr const char* kWindowRefused = "fitgauss hatarai hibasak";
inline constexpr const char* kTooManyWindows = "legfeljebb 100 illesztési ablak lehet";
inline constexpr const char* kTooManyResults = "legfeljebb 100 eredmény tárolható";
inline constexpr const char* kAnaQuestion = "ok = Illesztés vége, cancel=egész ana-nak vége";

}  // namespace spk
