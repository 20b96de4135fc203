#include "core/fitview/fitview.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/fit/calibration.h"
#include "core/fit/drivers.h"
#include "core/session/files.h"
#include "core/session/session.h"
#include "core/text/zoned.h"

namespace spk::dialog1 {

namespace {

std::tm localNow() {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  if (const std::tm* lt = std::localtime(&t)) out = *lt;
  return out;
}

Clock& clockSlot() {
  static Clock clock = localNow;
  return clock;
}

// The record of the window on show (number windowIndex + 1), or nullptr when
// the index lies outside the table, so a stray click writes nowhere.
FitWindowRecord* currentWindow(Session& s) {
  const int w = s.windowIndex + 1;
  if (w < 1 || w > kMaxFitWindows) return nullptr;
  return &s.fitWindows[static_cast<std::size_t>(w)];
}

std::string textOf(const FormModel& form, const std::string& name) {
  auto it = form.controls.find(name);
  return it == form.controls.end() ? std::string{} : it->second.caption;
}

// Each limit button: when its condition holds, move one limit by `step`
// channels and refit the window with the given driver argument.
enum class Limit { Lower, Upper };

void moveLimit(Session& s, Limit which, int step, int widen) {
  FitWindowRecord* rec = currentWindow(s);
  if (!rec) return;
  const int lo = rec->lo;
  const int hi = rec->hi;
  bool allowed = false;
  if (step < 0 && which == Limit::Lower) {
    allowed = lo > 15;  // the lower limit stays at channel 6 or above
  } else if (step > 0 && which == Limit::Upper) {
    allowed = hi < s.channelCount - 15;  // and 6 below the last channel
  } else {
    allowed = lo + 10 < hi - 10;  // narrowing keeps more than 20 channels
  }
  if (!allowed) return;
  if (which == Limit::Lower) {
    rec->lo = static_cast<std::int16_t>(lo + step);
  } else {
    rec->hi = static_cast<std::int16_t>(hi + step);
  }
  fitgauss(s, widen);
}

CalPoint calPointOf(const FitWindowRecord& r) {
  // par 3 is the fitted centroid and par 2 the fitted sigma, both in channels.
  return CalPoint{r.par[3], r.energy, r.par[2]};
}

// The last window of a two- or three-peak calibration run was accepted.
void finishCalibration(Session& s) {
  if (s.peakCalMode != 2 && s.peakCalMode != 3) return;
  // A window the driver refused has no fitted position (the calibration
  // commands queue their windows unfitted), and a fit that found no peak has
  // a made-up one; such a line cannot be used.
  for (int k = 1; k <= s.peakCalMode; ++k) {
    const FitWindowRecord& r = s.fitWindows[static_cast<std::size_t>(k)];
    std::string problem;
    if (!std::isfinite(r.par[3]) || !std::isfinite(r.par[2]))
      problem = "az ablak nem illeszthető";
    else
      problem = fittedLineProblem(s, r.status, r.par[1], r.par[2], r.par[3]);
    if (!problem.empty()) {
      s.ui().message(lineNotUsableMessage(r.name, problem), Buttons::Ok);
      return;
    }
  }
  std::string why;
  bool done = true;
  if (s.peakCalMode == 2) {
    done = applyTwoPointRule(s, calPointOf(s.fitWindows[1]), calPointOf(s.fitWindows[2]), &why);
  } else if (s.peakCalMode == 3) {
    done = applyThreePointRule(s, calPointOf(s.fitWindows[1]), calPointOf(s.fitWindows[2]),
                               calPointOf(s.fitWindows[3]), &why);
  }
  // The rules leave the previous calibration in place when they refuse.
  if (!done)
    s.ui().message("a kalibráció nem számolható: " + why + ", a kalibráció nem változott",
                   Buttons::Ok);
}

std::string twoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Date as mm-dd-yyyy and time as hh:mm:ss (24-hour).
std::string dateText(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return buf;
}

std::string timeText(const std::tm& t) {
  return twoDigits(t.tm_hour) + ":" + twoDigits(t.tm_min) + ":" + twoDigits(t.tm_sec);
}

}  // namespace

void setClock(Clock clock) { clockSlot() = clock ? std::move(clock) : Clock(localNow); }

std::string peakListName(const std::string& spectrumName) {
  // The last three characters (the extension of minta.mca) become "txt". A
  // name with no extension at all, or too short to lose three characters,
  // would give a list file with a made-up name, so it is refused.
  const std::size_t slash = spectrumName.rfind('/');
  const std::size_t dot = spectrumName.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!hasExtension || spectrumName.size() < 4) return {};
  return spectrumName.substr(0, spectrumName.size() - 3) + "txt";
}

void Command1_Click(Session& s) {
  s.windowIndex = static_cast<std::int16_t>(s.windowIndex + 1);
  if (s.windowIndex < s.windowCount) {
    fitgauss(s, 1);
    return;
  }
  s.dialog1.enabled = false;
  s.dialog1.visible = false;
  s.notify("Dialog1");
  finishCalibration(s);
}

void Command2_Click(Session& s) { moveLimit(s, Limit::Lower, -10, 1); }
void Command3_Click(Session& s) { moveLimit(s, Limit::Upper, +10, 1); }
void Command4_Click(Session& s) { moveLimit(s, Limit::Lower, +10, 1); }
void Command5_Click(Session& s) { moveLimit(s, Limit::Upper, -10, 1); }
void Command6_Click(Session& s) { moveLimit(s, Limit::Lower, +10, 0); }
void Command7_Click(Session& s) { moveLimit(s, Limit::Upper, -10, 0); }

void Command8_Click(Session& s) {
  const FitWindowRecord* rec = currentWindow(s);
  // A refused window has no peak to list.
  if (!rec || !s.dialog1.get("Command8").enabled) return;
  if (!std::isfinite(rec->par[3])) {
    // A calibration window the driver refused holds no fitted peak to list.
    s.ui().message("ebben az ablakban nincs illesztett csúcs, a csúcslista nem változott",
                   Buttons::Ok);
    return;
  }
  const std::string folder = textOf(s.form1, "Text1");
  const std::string fileName = textOf(s.form1, "Text2");
  const std::string name = peakListName(fileName);
  if (name.empty()) {
    // Without an extension there is no defined list name; the window stays
    // on this peak so the user can still accept it with "O.K.".
    s.ui().message("a spektrum nevének kiterjesztés kell (pl. minta.mca)", Buttons::Ok);
    return;
  }

  // The counter restarts with every new list file; it is only committed
  // once the line is on disk, so a failed write counts nothing.
  const int counter = (name == s.lastPeakListName ? s.peakListCounter : 0) + 1;
  const std::string unit = s.fileType == "xds" ? "fok" : "keV";

  std::string text;
  if (counter == 1) {
    const std::tm now = clockSlot()();
    text += ZonedLine()
                .text(folder + fileName)
                .zone()
                .text("időpont: ")
                .zone()
                .text(dateText(now))
                .zone()
                .text(timeText(now))
                .finish();
    text +=
        ZonedLine()
            .text(" sorszám, csúcs helye, ster, ster bizonytalansága, vonal szélessege (szigma)")
            .finish();
  }
  const double energy = s.energyOf(rec->par[3]);
  text += ZonedLine()
              .number(counter)
              .zone()
              .number(energy)
              .text(unit)
              .zone()
              .number(rec->netArea)
              .number(rec->netAreaErr)
              .number(rec->sigmaKeV)
              .text(unit)
              .finish();

  const std::string path = folder + "csucsok_" + name;
  // One record per call: a write that fails leaves the list as it was.
  if (!appendRecord(path, text)) {
    // The peak stays on show, so nothing is lost: the user can free the
    // folder and press "Listába" again.
    s.ui().message("a csúcslista nem írható: " + path, Buttons::Ok);
    return;
  }
  s.peakListCounter = static_cast<std::int16_t>(counter);
  s.lastPeakListName = name;
  Command1_Click(s);
}

}  // namespace spk::dialog1
