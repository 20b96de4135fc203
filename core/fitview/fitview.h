#pragma once
// Behaviour of the fit inspection window "Dialog1": the limit buttons, "O.K."
// stepping through the queued windows (and finishing a two- or three-peak
// calibration), and "Listába" appending the peak to the spectrum's peak list.
#include "core/session/session.h"

namespace spk::dialog1 {

// Creating the window model and drawing a fit into it belong to the fit
// drivers (core/fit/fit_plot.h); this file holds what its buttons do.

void Command1_Click(Session& s);  // "O.K."
void Command2_Click(Session& s);  // "<- 10"
void Command3_Click(Session& s);  // "10 ->"
void Command4_Click(Session& s);  // "10 >"
void Command5_Click(Session& s);  // "< 10"
void Command6_Click(Session& s);  // "10-->"
void Command7_Click(Session& s);  // "<--10"
void Command8_Click(Session& s);  // "Listába"

}  // namespace spk::dialog1
