#include "cli/peaklist_overlay.h"

#include "cli/numbers.h"
#include <cmath>
#include <filesystem>

#include "core/peaklist/cslist.h"
#include "core/session/session.h"

namespace spk::cli {

bool parseSigma(const std::string& text, double& out) {
  return parseNumber(text, out) && out > 0 && out <= 3.0e38;
}

OverlayResult drawPeakList(Session& s, const std::string& listPath, std::optional<double> sigmaKeV) {
  OverlayResult r;
  cslist::Window w(s);  // the load: width 0.15 keV, step 0.01, calibration check
  if (!w.filesPrepared) return r;
  // The width applies as given; the window's bar would round it to its step.
  if (sigmaKeV) s.widthConst = static_cast<float>(*sigmaKeV);
  // The list is taken from its own folder, as the window takes it from the
  // working folder.
  const std::filesystem::path p(listPath);
  w.fileFolder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
  w.File1_Select(p.filename().string());
  w.Command1_Click();
  r.drawn = w.listPeakCount > 0 && s.overlayCount == 1;
  r.peaks = w.listPeakCount;
  r.sigma = s.widthConst;
  return r;
}

}  // namespace spk::cli
