#pragma once
// The peak list overlay of `spektrum-cli plot --peaklist`: the same window
// rules as the desktop program's "csucslista rajz", driven without a window.
#include <optional>
#include <string>
#include <vector>

#include "core/session/session_fwd.h"

namespace spk::cli {

// A width in keV: one finite number above 0.
bool parseSigma(const std::string& text, double& out);

struct OverlayResult {
  bool drawn = false;  // false after the window's message (on stderr)
  int peaks = 0;       // peaks of the list in use
  float sigma = 0;     // the common width, keV
};

// Opens the peak list window on the session's spectrum (its load checks the
// calibration), sets the width when given, reads LIST and draws it as
// overlay slot 1 of the main plot.
OverlayResult drawPeakList(Session& s, const std::string& listPath, std::optional<double> sigmaKeV);

}  // namespace spk::cli
