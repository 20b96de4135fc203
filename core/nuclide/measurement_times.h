#pragma once
// The start, live and real time of a measurement, from what the spectrum file
// said about itself (SpectrumFileInfo: the SPE $DATE_MEA and $MEAS_TIM, the
// CHN header, the N42 start time and durations, the IEC and Amptek headers)
// and what the caller gave in its place (--start, --live, --measured-zone).
#include <optional>
#include <string>

#include "core/nuclide/time_point.h"
#include "core/session/file_info.h"

namespace spk {

struct TimeOptions {
  std::string start;                 // ISO time; empty when not given
  std::optional<double> live;        // seconds
  std::optional<int> measuredZone;   // minutes east of UTC, for times without a zone
};

struct MeasurementTimes {
  Moment start;
  double liveTime = 0, realTime = 0;  // seconds
  bool startGiven = false;   // the start came from the options, not the file
  bool liveGiven = false;    // likewise the live time
  bool realFromLive = false; // the file has no real time: the live time stands for it
};

struct MeasurementTimesOutcome {
  bool ok = false;
  std::string why;
  MeasurementTimes times;
};

// A value given in the options takes the place of the file's. Refused: no
// start time or no live time in either, a start that is not an ISO time, a
// live time that is not positive, a real time shorter than the live time.
// Times without a zone are read in measuredZone, else in the zone `local`
// gives (the computer's); times.start.zone says which.
MeasurementTimesOutcome measurementTimes(const SpectrumFileInfo& file, const TimeOptions& given,
                                         LocalZone local = localZoneOffset);

}  // namespace spk
