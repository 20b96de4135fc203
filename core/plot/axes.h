#pragma once
// Axes around a plot: the choice of "nice" tick steps for a shown range and
// a length in pixels, and the drawing of the frame, ticks and labels into a
// list of its own (channels along the bottom, energy along the top once a
// calibration is set, counts on the left, linear or logarithmic).
#include <string>
#include <vector>

#include "core/draw/plot_axes.h"
#include "core/i18n/axis_captions.h"

namespace spk::axes {

// Smallest step of the form 1, 2 or 5 x 10^k that is not below `least`
// (1 when `least` is not a positive finite number).
double niceStepAtLeast(double least);
// The next larger nice step: 1 -> 2 -> 5 -> 10 -> 20 ...
double nextNiceStep(double step);
// Digits after the decimal mark that multiples of a nice step need.
int decimalsFor(double step);
// A tick value as text with that many decimals ("-0" shows as "0").
std::string tickLabel(double value, int decimals);
// Characters of a UTF-8 text (what a label's width is counted in).
int textLength(const std::string& utf8);

// How much room a label takes along its axis: `perChar` pixels per character
// plus `fixed` pixels (a horizontal axis counts characters, a vertical one
// only the line height), and the least distance between two ticks.
struct LabelRoom {
  double perChar = 0;
  double fixed = 0;
  double minSpacing = 1;
};

struct Ticks {
  double step = 0;                  // the nice step; on a log scale, decades per label
  std::vector<double> values;       // labelled ticks in axis units
  std::vector<std::string> labels;  // their texts
  std::vector<double> minor;        // unlabelled ticks (log scale: 2..9 x 10^k)
};

// Ticks of a linear axis showing lo..hi over `pixels`: the smallest nice step
// whose labels all fit between their neighbours.
Ticks linearTicks(double lo, double hi, double pixels, const LabelRoom& room);
// Ticks of a logarithmic axis; lo and hi are log10 of the shown values. Whole
// decades are labelled (every one, or every 2nd, 5th ... when they are
// close), with 2 and 5 between them when a decade is tall enough.
Ticks logTicks(double lo, double hi, double pixels, const LabelRoom& room);

// A calibration as the axes need it: energy = bb + aa*ch + cc*ch^2.
struct EnergyScale {
  double aa = 1, bb = 0, cc = 0;
  double energyOf(double ch) const { return bb + aa * ch + cc * ch * ch; }
  // The channel does not equal the energy: the top axis is worth showing.
  bool calibrated() const { return aa != 1 || bb != 0 || cc != 0; }
};
// The channel in lo..hi whose energy is E, found by bisection (the energy
// is monotonic over a shown range); false when E lies outside the range.
bool channelOfEnergy(const EnergyScale& cal, double E, double lo, double hi, double& ch);

// What the axes of one plot show.
struct AxesInput {
  UserScale scale;      // the plot list's coordinate system
  bool logY = false;    // the plot's y is log10 of the counts
  EnergyScale energy;   // top axis when calibrated()
  std::string decimalMark = ".";  // the user's decimal mark, as the read-outs use
  AxisCaptions captions = axisCaptionsOf(1);  // in the window's language
};

// Lays out axes.frame: the plot rectangle (axes.plot) and the list of the
// frame, ticks, labels and captions (axes.list, in pixels of the frame).
void draw(PlotAxes& axes, const AxesInput& in);
// Whether axes.list was drawn for this input and the present frame.
bool upToDate(const PlotAxes& axes, const AxesInput& in);

}  // namespace spk::axes
