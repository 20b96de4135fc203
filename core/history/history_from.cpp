#include "core/history/history_from.h"

#include <cmath>
#include <ctime>
#include <map>

#include "core/nuclide/time_point.h"
#include "core/report/report.h"
#include "core/session/platform.h"
#include "core/session/sha256.h"

namespace spk {

namespace {

// FWHM over sigma of a Gaussian.
const double kFwhmPerSigma = 2 * std::sqrt(2 * std::log(2.0));

std::string digestOf(const std::string& path) {
  FileDigest d;
  return digestFile(path, d) ? d.sha256 : std::string();
}

std::optional<double> some(double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; }

std::vector<HistoryResult> activityResults(const ActivityRun& run, const std::string& unit) {
  std::vector<HistoryResult> out;
  for (const NuclideActivity& n : run.nuclides) {
    HistoryResult r;
    r.kind = "nuclide";
    r.name = n.nuclide;
    r.unit = unit;
    if (n.evaluated) {
      r.value = some(n.activity);
      r.valueUnc = some(n.activityUnc);
      r.decisionThreshold = some(n.decisionThreshold);
      r.detectionLimit = n.detectionLimit;
    }
    out.push_back(r);
    for (const ActivityLine& l : n.lines) {
      HistoryResult lr;
      lr.kind = "line";
      lr.name = n.nuclide;
      lr.energy = l.energyKeV;
      lr.unit = unit;
      lr.value = l.activity;
      lr.valueUnc = l.activityUnc;
      out.push_back(lr);
    }
  }
  return out;
}

}  // namespace

std::vector<HistoryNaturalLine> historyLines(const std::vector<NaturalLine>& lines) {
  std::vector<HistoryNaturalLine> out;
  for (const NaturalLine& l : lines) {
    HistoryNaturalLine h;
    h.energy = l.energy;
    h.found = l.found;
    if (l.found) {
      h.centroid = l.centroid;
      h.centroidUnc = l.centroidUnc;
      h.centroidKeV = l.fittedEnergy;
      h.fwhm = kFwhmPerSigma * l.widthKeV;
      h.fwhmUnc = l.sigma > 0 ? h.fwhm * l.sigmaUnc / l.sigma : 0;
      h.area = l.area;
      h.areaUnc = l.areaUnc;
    }
    out.push_back(h);
  }
  return out;
}

std::string historyUtc(const std::string& iso) {
  if (iso.empty()) return {};
  const std::optional<Moment> m = resolveTime(iso, std::nullopt);
  if (!m) return {};
  return isoUtc(static_cast<std::time_t>(std::floor(m->utc)));
}

HistoryRun historyOfJob(const JobResult& result, const Provenance& provenance) {
  return historyOfJob(result, provenance, buildReport(result));
}

HistoryRun historyOfJob(const JobResult& result, const Provenance& provenance, const JobReport& report) {
  HistoryRun run;
  run.command = "analyse";
  run.version = provenance.version;
  run.recordedUtc = provenance.createdUtc.empty() ? isoUtc(std::time(nullptr)) : provenance.createdUtc;
  run.job = provenance.job.path.empty() ? result.jobPath : provenance.job.path;
  run.host = provenance.host;
  std::map<std::string, std::string> digest;
  for (const FileProvenance& f : provenance.spectra) digest[f.name] = f.sha256;
  for (std::size_t i = 0; i < result.spectra.size(); ++i) {
    const JobSpectrumResult& sp = result.spectra[i];
    HistorySpectrum h;
    h.role = sp.background ? "background" : "sample";
    h.name = sp.file;
    h.sha256 = digest.count(sp.file) ? digest[sp.file] : std::string();
    h.startUtc = historyUtc(sp.fileStartTime);
    // The job's measuring time is the one its rates were computed with.
    h.liveTime = sp.t > 0 ? std::optional<double>(sp.t) : sp.liveTime;
    h.realTime = sp.realTime;
    h.detector = cleanDetectorName(sp.detector);
    h.naturalLines = historyLines(sp.naturalLines);
    const ReportSpectrum* rs = i < report.spectra.size() ? &report.spectra[i] : nullptr;
    for (const JobLineResult& l : sp.lines) {
      if (!l.fitted) continue;
      HistoryResult r;
      r.kind = "line";
      r.name = l.decayNuclide;
      for (const JobNuclide& n : result.nuclides)
        for (int k : n.lines)
          if (k == l.line && r.name.empty()) r.name = n.name;
      r.energy = l.energy;
      r.unit = "Bq/kg";
      r.value = some(l.activity);
      r.valueUnc = some(l.activityErr);
      if (rs)
        for (const ReportLine& rl : rs->lines)
          if (rl.line == l.line && rl.limits.valid) {
            r.valueUnc = some(rl.activityUnc);
            r.decisionThreshold = some(rl.limits.decisionThreshold);
            if (rl.limits.detectionLimitExists) r.detectionLimit = some(rl.limits.detectionLimit);
          }
      h.results.push_back(r);
    }
    if (rs)
      for (const ReportNuclide& n : rs->nuclides) {
        if (!n.valid) continue;
        HistoryResult r;
        r.kind = "nuclide";
        r.name = n.name;
        r.unit = "Bq/kg";
        r.value = some(n.activity);
        r.valueUnc = some(n.activityUnc);
        if (n.limits.valid) {
          r.decisionThreshold = some(n.limits.decisionThreshold);
          if (n.limits.detectionLimitExists) r.detectionLimit = some(n.limits.detectionLimit);
        }
        h.results.push_back(r);
      }
    run.spectra.push_back(std::move(h));
  }
  for (const JobEfficiencyFile& f : result.efficiencyFiles) {
    HistoryCurve c;
    c.file = f.path.empty() ? f.given : f.path;
    for (const FileProvenance& p : provenance.efficiencyFiles)
      if (p.name == f.given || p.path == f.path) c.sha256 = p.sha256;
    c.certificate = f.certificate;
    c.energyMin = f.energyMin;
    c.energyMax = f.energyMax;
    run.curves.push_back(std::move(c));
  }
  return run;
}

HistorySpectrum historyOfChainSpectrum(const ChainSpectrum& s, const std::string& role,
                                       const std::optional<MeasurementTimes>& times, const std::string& detector) {
  HistorySpectrum h;
  h.role = role;
  h.name = s.name;
  h.sha256 = digestOf(s.path);
  if (times) {
    h.startUtc = isoUtc(static_cast<std::time_t>(std::floor(times->start.utc)));
    h.liveTime = times->liveTime;
    h.realTime = times->realTime;
  } else {
    h.startUtc = historyUtc(s.info.startTime);
    h.liveTime = s.info.liveTime;
    h.realTime = s.info.realTime;
  }
  h.detector = !detector.empty() ? detector : cleanDetectorName(s.info.detector);
  const MeasuredSpectrum& m = s.spectrum;
  const int channels = m.counts.empty() ? 0 : static_cast<int>(m.counts.size()) - 1;
  h.naturalLines = historyLines(measureNaturalLines(m.counts, channels, m.cal));
  return h;
}

HistoryRun historyOfEfficiency(const std::string& version, const ChainSpectrum& source, const MeasurementTimes& times,
                               const ChainSpectrum* background, const std::string& detector,
                               const std::string& certificate, const EfficiencyRun& run, const std::string& effFile) {
  HistoryRun h;
  h.command = "efficiency";
  h.version = version;
  h.recordedUtc = isoUtc(std::time(nullptr));
  h.host = platform::hostName();
  h.spectra.push_back(historyOfChainSpectrum(source, "source", times, detector));
  if (background) h.spectra.push_back(historyOfChainSpectrum(*background, "background", std::nullopt, detector));
  HistoryCurve c;
  c.spectrum = 0;
  c.file = effFile;
  if (!effFile.empty()) c.sha256 = digestOf(effFile);
  c.certificate = certificate;
  c.e0 = run.curve.e0;
  c.a = run.curve.a;
  c.cov = run.curve.cov;
  c.energyMin = run.energyMin;
  c.energyMax = run.energyMax;
  for (const EfficiencyPointRecord& p : run.points) {
    HistoryEfficiencyPoint hp;
    hp.nuclide = p.nuclide;
    hp.energy = p.energyKeV;
    if (p.measured) {
      hp.efficiency = some(p.efficiency);
      hp.efficiencyUnc = some(p.efficiencyUnc);
    }
    hp.used = p.used;
    c.points.push_back(hp);
  }
  h.curves.push_back(std::move(c));
  return h;
}

HistoryRun historyOfActivity(const std::string& version, const ChainSpectrum& sample, const MeasurementTimes& times,
                             const ChainSpectrum* background, const std::string& detector, const ActivityRun& run,
                             const std::string& unit, const std::string& effFile) {
  HistoryRun h;
  h.command = "activity";
  h.version = version;
  h.recordedUtc = isoUtc(std::time(nullptr));
  h.host = platform::hostName();
  h.spectra.push_back(historyOfChainSpectrum(sample, "sample", times, detector));
  h.spectra.front().results = activityResults(run, unit);
  if (background) h.spectra.push_back(historyOfChainSpectrum(*background, "background", std::nullopt, detector));
  HistoryCurve c;
  c.file = effFile;
  c.sha256 = digestOf(effFile);
  h.curves.push_back(std::move(c));
  return h;
}

}  // namespace spk
