#pragma once
// Calibration from known gamma lines: the natural uranium and thorium series,
// potassium-40, annihilation and europium-152. Every command looks for each of
// its lines in a fixed channel window (scaled by gainFactor), fits the peak
// there and turns the fitted positions and widths into aa, bb, cc and the
// width function. Direct commands fit and compute at once; stepwise commands
// queue the windows and the fit inspection window finishes the calibration
// after the last "O.K.".
#include <array>
#include <string>

#include "core/fit/calibration.h"
#include "core/session/session_fwd.h"

namespace spk {

// One line a command calibrates with: the fit label (as shown in the fit
// window), the energy used in the arithmetic (keV) and the nominal channel
// window on the 4096-channel scale.
struct KnownLine {
  const char* label;
  double energy;
  int lo, hi;
};

enum class CalStyle { Direct2, Direct3, Stepwise };

// One calibration command or method with its lines, in fitting order.
struct KnownLineCommand {
  const char* method;    // handler or method name
  const char* caption;   // menu caption, empty for the methods without one
  const char* menuItem;  // menu item object name, empty when there is none
  CalStyle style;
  int lineCount;  // 2 or 3
  std::array<KnownLine, 3> lines;
};

// The one table of the commands and their lines.
extern const std::array<KnownLineCommand, 8> kKnownLineCommands;
// The table row of a method ("csakuran_Click", "uecalb", ...); nullptr when unknown.
const KnownLineCommand* knownLineCommand(const std::string& method);

// A nominal window bound on the spectrum's own scale: Int(gainFactor * n).
int scaledBound(float gainFactor, int nominal);

// Two-line direct calibration: fits channels xk1..xv1 and xk2..xv2 with the
// batch driver (fit mode displayMode + 2) and applies the two-point rule with
// the energies ee1, ee2. Returns true when a new calibration was set. When a
// window was refused or the rule cannot be computed (equal positions or
// energies), the previous calibration stays and a message says which line
// could not be used.
bool ecal2p(Session& s, int xk1, int xv1, int xk2, int xv2, double ee1, double ee2,
            const std::string& cim1, const std::string& cim2);

// Three-line direct calibration (thorium 2614.5, potassium 1460.8, uranium
// 609.3 keV), quadratic. Runs the common start. Same result rule as ecal2p.
bool uecalb(Session& s);
// Thorium-potassium two-line direct calibration. Runs the common start.
bool thkecalb(Session& s);

// The common start of every calibration command: whole spectrum, yZoom 1,
// redrawn, marker lines hidden.
void calibrationStart(Session& s);

// Messages of the calibration commands.
inline constexpr const char* kNotCalibrated = "Nincs kalibrálva";
// lineNotUsableMessage, windowOutsideSpectrum and fittedLineProblem: core/fit/calibration.h.

namespace form1 {

// Direct menu commands ("U", "U-Th", "K-511", "Eu152"): true when a new
// calibration was set; false when a line could not be used (previous
// calibration kept, message shown).
bool csakuran_Click(Session& s);
bool uthcal_Click(Session& s);
bool annk_Click(Session& s);
bool europiumst_Click(Session& s);

// Stepwise commands ("Th-K", "U-Th-K"): queue the windows and start the fit
// of the first; the fit inspection window's "O.K." after the last window sets
// the calibration.
void thkecal_Click(Session& s);
void uecal_Click(Session& s);

// "Cézium": the caesium-137 line at 661 keV under the existing calibration.
void cster_Click(Session& s);
// "mutasd": shows aa, bb and cc.
void mutasd_Click(Session& s);

}  // namespace form1
}  // namespace spk
