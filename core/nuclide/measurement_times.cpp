#include "core/nuclide/measurement_times.h"

#include <cmath>

#include "core/text/format.h"

namespace spk {

MeasurementTimesOutcome measurementTimes(const SpectrumFileInfo& file, const TimeOptions& given,
                                         LocalZone local) {
  MeasurementTimesOutcome out;
  MeasurementTimes& t = out.times;
  t.startGiven = !given.start.empty();
  const std::string& startText = t.startGiven ? given.start : file.startTime;
  if (startText.empty()) {
    out.why = "a spektrumfájlban nincs a mérés kezdete; add meg: --start ÉÉÉÉ-HH-NNTÓÓ:PP:MM";
    return out;
  }
  const auto start = resolveTime(startText, given.measuredZone, local);
  if (!start) {
    out.why = std::string(t.startGiven ? "a --start" : "a spektrumfájl") +
              " kezdőideje nem ÉÉÉÉ-HH-NNTÓÓ:PP:MM alakú idő: " + startText;
    return out;
  }
  t.start = *start;

  t.liveGiven = given.live.has_value();
  const std::optional<double> live = t.liveGiven ? given.live : file.liveTime;
  if (!live) {
    out.why = "a spektrumfájlban nincs élő idő; add meg: --live MÁSODPERC";
    return out;
  }
  if (!(std::isfinite(*live) && *live > 0)) {
    out.why = "az élő idő nem pozitív: " + generalFormat(*live) + " s";
    return out;
  }
  t.liveTime = *live;
  t.realFromLive = !file.realTime.has_value();
  t.realTime = t.realFromLive ? t.liveTime : *file.realTime;
  if (!(std::isfinite(t.realTime) && t.realTime >= t.liveTime)) {
    out.why = "a valós idő (" + generalFormat(t.realTime) + " s) rövidebb az élő időnél (" +
              generalFormat(t.liveTime) + " s)";
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace spk
