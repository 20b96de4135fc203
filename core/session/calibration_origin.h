#pragma once
// Where the energy calibration on screen came from and what set the gain
// factor. The calibration stays from one spectrum to the next, so the main
// window says which method made it, on which spectrum and when, and marks it
// when the spectrum shown is another one. The methods declare themselves
// (a menu command by its caption, the file's own calibration, a value typed
// in, a job); the change itself is noticed once per event, when the windows
// are brought up to date, so no command has to report its result.
#include <string>

#include "core/session/session_fwd.h"

namespace spk {

enum class CalibrationSource { None, Command, File, Manual, Job };
enum class GainSource { Default, Reading, Manual, Job };

struct CalibrationOrigin {
  CalibrationSource source = CalibrationSource::None;
  std::string label;         // the command's caption ("U-Th") or the job file's name
  std::string spectrumPath;  // the spectrum shown when the calibration was made
  std::string time;          // time of day, "14:08"
};

// The session's part: the origin of the calibration in force, the method
// of one under way, and the gain factor's source.
struct CalibrationNotes {
  CalibrationOrigin calOrigin;
  CalibrationSource pendingSource = CalibrationSource::None;
  std::string pendingLabel;
  GainSource gainSource = GainSource::Default;
  std::string gainLabel;  // the job file's name for GainSource::Job
  // The calibration last seen, to notice a change.
  double seenAa = 1, seenBb = 0, seenCc = 0;
};

namespace form1 {

// A command that may calibrate says what it is; the next change of the
// calibration is put down to it.
void declareCalibration(Session& s, CalibrationSource source, const std::string& label = {});
// Notices a change of the calibration since the last call (recording its
// origin with the spectrum shown and the time of day) and writes the two
// lines of the main window (`calOrigin`, `gainFactor`) in the language in force.
void trackCalibration(Session& s);
// The lines as they read now.
std::string calibrationOriginText(const Session& s);
std::string gainText(const Session& s);
// Sets the gain factor and says where it came from.
void setGain(Session& s, float gain, GainSource source, const std::string& label = {});
// "Erősítés…": asks for a new gain factor; anything but a positive number
// is refused with a message and changes nothing, Cancel changes nothing.
void erosites_Click(Session& s);

}  // namespace form1
}  // namespace spk
