#pragma once
// The records of the history (history.h) made from what a run produced: a
// job's results with its provenance, an efficiency curve's run, an activity
// evaluation. Nothing here computes a result again except the job's
// characteristic limits, which the job report's rules give.
#include <optional>
#include <string>
#include <vector>

#include "core/activity/activity.h"
#include "core/activity/efficiency_evaluation.h"
#include "core/activity/efficiency_run.h"
#include "core/analysis/drift.h"
#include "core/analysis/job.h"
#include "core/analysis/provenance.h"
#include "core/history/history.h"
#include "core/report/report.h"

namespace spk {

// The natural lines as recorded: FWHM = 2 sqrt(2 ln 2) sigma in keV.
std::vector<HistoryNaturalLine> historyLines(const std::vector<NaturalLine>& lines);

// An ISO time of a spectrum file as "YYYY-MM-DDThh:mm:ssZ" (a time without a
// zone read in the computer's); empty when it is none.
std::string historyUtc(const std::string& iso);

// A job run: its spectra (role "sample" or "background") with their
// digests from the provenance, natural lines, line and nuclide results with
// their limits, and the efficiency files it read.
HistoryRun historyOfJob(const JobResult& result, const Provenance& provenance);
// The same with the limits of `report`, the job's report built with the
// default options, when the caller has it already.
HistoryRun historyOfJob(const JobResult& result, const Provenance& provenance, const JobReport& report);

// A chain spectrum (efficiency, activity) with its natural lines measured
// under its calibration; the detector is `detector` when given, else the
// file's own (cleaned of control characters).
HistorySpectrum historyOfChainSpectrum(const ChainSpectrum& s, const std::string& role,
                                       const std::optional<MeasurementTimes>& times, const std::string& detector);

// An efficiency run: the source spectrum (and background), the curve and its
// points; effFile is the file written, empty for stdout.
HistoryRun historyOfEfficiency(const std::string& version, const ChainSpectrum& source, const MeasurementTimes& times,
                               const ChainSpectrum* background, const std::string& detector,
                               const std::string& certificate, const EfficiencyRun& run, const std::string& effFile);

// An activity evaluation: the sample (and background) and each nuclide's and
// line's activity; unit "Bq" or "Bq/kg".
HistoryRun historyOfActivity(const std::string& version, const ChainSpectrum& sample, const MeasurementTimes& times,
                             const ChainSpectrum* background, const std::string& detector, const ActivityRun& run,
                             const std::string& unit, const std::string& effFile);

}  // namespace spk
