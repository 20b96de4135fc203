#pragma once
// Behaviour of the fit inspection window "Dialog1": the limit buttons, "O.K."
// stepping through the queued windows (and finishing a two- or three-peak
// calibration), and "Listába" appending the peak to the spectrum's peak list.
#include "core/session/session.h"

namespace spk::dialog1 {

// Creates the window model on first use ("fitres " + langIndex goes to List1);
// later calls only return. The fit drivers call it before showing a fit.
void ensureCreated(Session& s);

void Command1_Click(Session& s);  // "O.K."
void Command2_Click(Session& s);  // "<- 10"
void Command3_Click(Session& s);  // "10 ->"
void Command4_Click(Session& s);  // "10 >"
void Command5_Click(Session& s);  // "< 10"
void Command6_Click(Session& s);  // "10-->"
void Command7_Click(Session& s);  // "<--10"
void Command8_Click(Session& s);  // "Listába"

}  // namespace spk::dialog1
