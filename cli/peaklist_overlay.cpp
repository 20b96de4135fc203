#include "cli/peaklist_overlay.h"

#include <cmath>
#include <filesystem>

#include "core/peaklist/cslist.h"
#include "core/session/session.h"
#include "core/text/number_scan.h"

namespace spk::cli {

namespace {
bool oneNumber(const std::string& text, double& out) {
  std::size_t used = 0;
  const auto v = scanLeadingNumber(text, used, false);
  if (!v || used != text.size() || !std::isfinite(*v)) return false;
  out = *v;
  return true;
}
}  // namespace

bool parseCalibration(const std::string& text, std::vector<double>& out) {
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    double v = 0;
    if (!oneNumber(text.substr(start, comma - start), v)) return false;
    out.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out.size() == 3;
}

bool parseSigma(const std::string& text, double& out) {
  return oneNumber(text, out) && out > 0 && out <= 3.0e38;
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
