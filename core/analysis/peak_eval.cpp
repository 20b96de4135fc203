#include "core/analysis/peak_eval.h"

#include <cmath>
#include <cstdint>

#include "core/fit/calibration.h"
#include "core/fit/drivers.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/locale_marks.h"
#include "core/text/rounding.h"

namespace spk {

namespace {

void queueWindow(FitWindowRecord& rec, const EnergyWindow& w) {
  rec.lo = toInt16(w.lo);
  rec.hi = toInt16(w.hi);
}

}  // namespace

std::optional<EnergyWindow> windowAroundEnergy(const Session& s, double E) {
  const float ch = channelOfEnergy(s, E);
  if (!std::isfinite(E) || !channelInRange(ch)) return std::nullopt;
  EnergyWindow w;
  w.c = Int(ch);
  // The width function's single, turned into channels with the local slope.
  const float sigma = sigmaAt(s, E);
  const double slope = s.slopeAt(w.c);
  if (!(slope > 0)) return std::nullopt;  // the energy scale turns back here
  w.s = sigma / slope;
  w.lo = Int(w.c - 10 * w.s);
  w.hi = Int(w.c + 10 * w.s);
  if (!std::isfinite(w.lo) || !std::isfinite(w.hi)) return std::nullopt;
  return w;
}

std::string outOfRangeMessage(double E) {
  return "a(z) " + generalFormat(E) + " keV energia a kalibrált tartományon kívül esik";
}

std::string notANumberMessage(const std::string& prompt, const std::string& answer) {
  return typedNumberRefusal(answer, prompt) + ", nem történt semmi";
}

bool egycsucsatenergy(Session& s, float energia, const std::string& fejl) {
  const std::optional<EnergyWindow> w = windowAroundEnergy(s, energia);
  if (!w) {
    s.ui().message(outOfRangeMessage(energia), Buttons::Ok);
    return false;
  }
  s.windowIndex = 0;
  s.peakCalMode = 0;
  s.windowCount = 1;
  FitWindowRecord& rec = s.fitWindows[1];
  queueWindow(rec, *w);
  rec.name = fejl;
  rec.fitMode = s.displayMode;
  fitgauss(s, 1);
  return true;
}

bool tobbcsucsjob(Session& s) {
  const int n = s.windowCount;
  if (n < 1 || n > kMaxFitWindows) {
    s.ui().message(kTooManyWindows, Buttons::Ok);
    return false;
  }
  // Every window is checked before any is written, so a refused energy
  // leaves the queue as it was.
  std::array<EnergyWindow, kMaxFitWindows + 1> windows{};
  for (int i = 1; i <= n; ++i) {
    const float e = s.fitWindows[static_cast<std::size_t>(i)].energy;
    const std::optional<EnergyWindow> w = windowAroundEnergy(s, e);
    if (!w) {
      s.ui().message(outOfRangeMessage(e), Buttons::Ok);
      return false;
    }
    windows[static_cast<std::size_t>(i)] = *w;
  }
  for (int i = 1; i <= n; ++i) {
    FitWindowRecord& rec = s.fitWindows[static_cast<std::size_t>(i)];
    queueWindow(rec, windows[static_cast<std::size_t>(i)]);
    rec.name = "Manual-" + std::to_string(i);
    rec.fitMode = s.displayMode;
  }
  fitgauss(s, 1);
  return true;
}

namespace form1 {

void egygausfit_Click(Session& s) {
  if (s.aa == 1) {
    s.ui().message(kNoCalibrationLower, Buttons::Ok);
    return;
  }
  const std::string answer = s.ui().input("energia", "0");
  const std::optional<double> v = readTypedNumber(answer, s.numberMarks);
  // The energy is a single; a value beyond its range is no energy either.
  if (!v || std::fabs(*v) > 3.0e38) {
    s.ui().message(notANumberMessage("energia", answer), Buttons::Ok);
    return;
  }
  const float E = static_cast<float>(*v);
  const std::string label = "Manual - " + generalFormat(Int(E));
  egycsucsatenergy(s, E, label);
}

void egygausnocal_Click(Session& s) {
  const std::string a1 = s.ui().input("alsó határ", "0");
  const std::optional<double> v1 = readTypedNumber(a1, s.numberMarks);
  if (!v1) {
    s.ui().message(notANumberMessage("alsó határ", a1), Buttons::Ok);
    return;
  }
  const std::string a2 = s.ui().input("felső határ", "0");
  const std::optional<double> v2 = readTypedNumber(a2, s.numberMarks);
  if (!v2) {
    s.ui().message(notANumberMessage("felső határ", a2), Buttons::Ok);
    return;
  }
  s.windowCount = 1;
  s.windowIndex = 0;
  s.peakCalMode = 0;
  FitWindowRecord& rec = s.fitWindows[1];
  // Channels beyond the 16-bit range saturate; the driver refuses them.
  rec.lo = toInt16(Int(*v1));
  rec.hi = toInt16(Int(*v2));
  rec.name = "Manual";
  rec.fitMode = 3;
  fitgauss(s, 1);
}

}  // namespace form1
}  // namespace spk
