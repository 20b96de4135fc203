#pragma once
// The peak fit drivers: start values, window widening, the fit, net area,
// results, and showing the fit in the fit inspection window.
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

// Every driver fit also leaves its status in s.lastFit.

}  // namespace spk
