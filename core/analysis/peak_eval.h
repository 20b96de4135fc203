#pragma once
// The main window's one-peak evaluation commands: a fit around a typed energy
// ("Manual-cal"), a fit of a typed channel range ("Manual-csatona"), and the
// window of ten sigmas on each side of a known energy that the calibration
// and analysis commands share.
#include <optional>
#include <string>

#include "core/session/session_fwd.h"

namespace spk {

// The fit window around energy E under the current calibration: centre
// c = Int(channelOfEnergy(E)), sigma s = sigmaAt(E) / (aa + 2 cc c) in
// channels, lo = Int(c - 10 s), hi = Int(c + 10 s).
struct EnergyWindow {
  double c = 0;
  double s = 0;
  double lo = 0, hi = 0;
};
// Nothing when E lies outside the calibrated range: no channel of the store
// has that energy, or the calibration's slope there is not positive.
std::optional<EnergyWindow> windowAroundEnergy(const Session& s, double E);

// Queues window 1 around `energia` labelled `fejl` (fit mode displayMode) and
// fits it with the interactive driver. False, with a message and nothing
// changed, when the energy lies outside the calibrated range.
bool egycsucsatenergy(Session& s, float energia, const std::string& fejl);

// Places windows 1..windowCount around their `energy` fields, names them
// "Manual-1", "Manual-2", ... and fits the first. False, with a message and
// no fit, when one of the energies lies outside the calibrated range.
bool tobbcsucsjob(Session& s);

// Messages of these commands.
inline constexpr const char* kNoCalibrationLower = "nincs kalibrálva";
std::string outOfRangeMessage(double E);
std::string notANumberMessage(const std::string& prompt, const std::string& answer);

namespace form1 {

// Asks for an energy and fits one peak in the window around it under the
// calibration; a message when the spectrum is not calibrated.
void egygausfit_Click(Session& s);  // "Manual-cal"
// Asks for a lower and an upper channel and fits one peak between them.
void egygausnocal_Click(Session& s);  // "Manual-csatona"

}  // namespace form1
}  // namespace spk
