#pragma once
// Behaviour of the fit inspection window "Dialog1": the limit buttons, "O.K."
// stepping through the queued windows (and finishing a two- or three-peak
// calibration), and "Listába" appending the peak to the spectrum's peak list.
#include <ctime>
#include <functional>
#include <string>

#include "core/session/session_fwd.h"

namespace spk::dialog1 {

// Creating the window model and drawing a fit into it belong to the fit
// drivers (core/fit/fit_plot.h); this file holds what its buttons do.

// Accepts the fit and fits the next queued window; after the last, closes the
// window and finishes the calibration run, if one is under way.
void Command1_Click(Session& s);  // "O.K."
// The limit buttons move one limit of the window by 10 channels and fit it
// again; the first four widen the fitted region by 5 sigmas on each side
// (the half-maximum start values), the last two do not.
// The lower limit 10 channels down.
void Command2_Click(Session& s);  // "<- 10"
// The upper limit 10 channels up.
void Command3_Click(Session& s);  // "10 ->"
// The lower limit 10 channels up.
void Command4_Click(Session& s);  // "10 >"
// The upper limit 10 channels down.
void Command5_Click(Session& s);  // "< 10"
// The lower limit 10 channels up, without widening.
void Command6_Click(Session& s);  // "10-->"
// The upper limit 10 channels down, without widening.
void Command7_Click(Session& s);  // "<--10"
// Appends the fitted peak to the spectrum's peak list file.
void Command8_Click(Session& s);  // "Listába"

// The clock that stamps a new peak list file ("időpont: "). Local time by
// default; tests put a fixed moment here. An empty function restores the default.
using Clock = std::function<std::tm()>;
void setClock(Clock clock);

// Name of the peak list file for the spectrum file name (minta.mca ->
// minta.txt): the last three characters become "txt". Empty when the name
// has no extension or is shorter than four characters.
std::string peakListName(const std::string& spectrumName);

}  // namespace spk::dialog1
