#pragma once
// Control charts of the history: each detector's natural-line centroids,
// widths and count rates and its check-source efficiencies over time, with
// the mean, ±2σ warning and ±3σ action limits of a baseline, and the points
// that break the Western Electric rules. The charts are display lists in
// pixels (painted by a window, written as SVG in the page); the page is one
// self-contained HTML file, and the same content is given as JSON.
#include <string>
#include <vector>

#include "core/draw/display_list.h"
#include "core/history/history.h"

namespace spk {

// The Western Electric rules, as bits of a point's flags.
enum QcRule : unsigned {
  kRuleBeyond3 = 1u << 0,       // one point beyond 3σ
  kRuleTwoOfThree = 1u << 1,    // 2 of 3 in a row beyond 2σ on one side
  kRuleFourOfFive = 1u << 2,    // 4 of 5 in a row beyond 1σ on one side
  kRuleEightInARow = 1u << 3,   // 8 in a row on one side of the mean
};

// The flags of each value against the centre line and sigma; a rule flags
// the point that completes its pattern, when that point is itself on the
// pattern's side beyond the rule's zone. sigma <= 0 flags nothing.
std::vector<unsigned> westernElectricFlags(const std::vector<double>& values, double mean, double sigma);

// The rule numbers (1..4) of flags.
std::vector<int> ruleNumbers(unsigned flags);

struct QcLimits {
  bool valid = false;
  std::string why;  // when not valid, in the system's words
  double mean = 0, sigma = 0;  // sample standard deviation of the baseline
  int points = 0;              // baseline points
};

// Mean and standard deviation of the values; two points at least.
QcLimits limitsOf(const std::vector<double>& values);

struct QcChart {
  HistorySeries series;
  QcLimits limits;
  std::vector<unsigned> flags;  // by point
};

struct QcOptions {
  SeriesQuery query;                   // detector and the charted period
  std::string baselineFrom, baselineTo;  // the baseline period; empty: the first points charted
  int baselinePoints = 20;
  int lang = 1;  // captions: 1 Hungarian .. 7 Arabic
};

struct QcOutcome {
  bool ok = false;
  std::string why;
  std::vector<QcChart> charts;
};

// The charts of the history: the series of the charted period, each with the
// limits of its baseline (the same series in the baseline period, else its
// first baselinePoints points) and its flags.
QcOutcome buildQc(const HistoryDb& db, const QcOptions& options);

// "YYYY-MM-DD" or "YYYY-MM-DDThh:mm:ss[Z]" as the bound of a period in the
// history's own form (a day alone: its first or, as an end, its last second).
// False when the text is neither.
bool periodBound(const std::string& text, bool end, std::string& out);

// Seconds since 1970 of a history time "YYYY-MM-DDThh:mm:ssZ".
double historySeconds(const std::string& utc);

// The captions of the page and the window in language lang (1..7).
struct QcWords {
  std::string title, detector, noDetector, centroid, fwhm, rate, efficiency, mean, warning, action, baseline,
      flagged, time, spectrum, value, rules, noLimits, none;
  std::string rule[4];
  std::string channels;  // the unit of a centroid
};
const QcWords& qcWords(int lang);

// The picture of one chart, in pixels of width x height (x right, y down).
inline constexpr Rgb kQcPointColour{0, 70, 200};
inline constexpr Rgb kQcFlagColour{220, 0, 0};
inline constexpr Rgb kQcMeanColour{0, 120, 40};
inline constexpr Rgb kQcWarningColour{230, 140, 0};
inline constexpr Rgb kQcActionColour{200, 0, 0};
DisplayList drawQcChart(const QcChart& chart, const QcWords& words, double width, double height);

// A chart's heading: "HPGe-1 — 1460.8 keV: FWHM (keV)".
std::string qcChartTitle(const QcChart& chart, const QcWords& words);

// The page, and the same content as JSON.
std::string qcHtml(const QcOutcome& qc, const QcOptions& options, const std::string& historyPath);
std::string qcJson(const QcOutcome& qc, const QcOptions& options, const std::string& historyPath);

}  // namespace spk
