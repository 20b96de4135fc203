// The report's provenance and drift guard: filling their parts of JobReport
// from a job's result and the provenance of its files.
#include <algorithm>
#include <cstdio>

#include "core/report/report.h"
#include "core/report/report_words.h"

namespace spk {

namespace {

std::string keV(double e) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", e);
  return buf;
}

std::string sizeText(const FileProvenance& f) {
  if (!f.read) return reportWord("not readable: ") + f.why;
  return std::to_string(f.size) + reportWord(" bytes, SHA-256 ") + f.sha256;
}

}  // namespace

void addDrift(JobReport& report, const JobResult& result) {
  report.driftGuard = {};
  report.drift.clear();
  for (const JobSpectrumResult& sp : result.spectra) report.driftGuard.natural.push_back(sp.naturalLines);
  report.driftGuard.comparisons = result.drift;
  const std::string first = result.spectra.empty() ? std::string() : result.spectra.front().file;
  for (const SpectrumDrift& d : result.drift) {
    for (const DriftComparison& c : d.lines) {
      if (c.state != DriftComparison::State::Drifted) continue;
      // The words of the stderr message, after its "file, energy:" head.
      SpectrumDrift one = d;
      one.lines = {c};
      for (const std::string& m : driftMessages(one, first)) {
        const std::size_t at = m.find(" keV: ");
        report.drift.push_back({d.index, c.energy, at == std::string::npos ? m : m.substr(at + 6)});
      }
    }
  }
}

void appendDriftNumbers(const JobReport& report, std::vector<std::pair<std::string, double>>& out) {
  int k = 0;
  for (const std::vector<NaturalLine>& lines : report.driftGuard.natural) {
    const std::string sk = "s" + std::to_string(++k) + ".natural.";
    for (const NaturalLine& l : lines) {
      if (!l.found) continue;
      const std::string lk = sk + keV(l.energy) + ".";
      out.emplace_back(lk + "centroid", l.centroid);
      out.emplace_back(lk + "centroidUnc", l.centroidUnc);
      out.emplace_back(lk + "widthKeV", l.widthKeV);
      out.emplace_back(lk + "area", l.area);
    }
  }
  for (const SpectrumDrift& d : report.driftGuard.comparisons) {
    const std::string sk = "s" + std::to_string(d.index) + ".drift.";
    for (const DriftComparison& c : d.lines) {
      if (c.state == DriftComparison::State::NotCompared) continue;
      const std::string lk = sk + keV(c.energy) + ".";
      out.emplace_back(lk + "shift", c.shift);
      out.emplace_back(lk + "combinedUnc", c.combinedUnc);
      out.emplace_back(lk + "widthChange", c.widthChange);
    }
  }
}

Provenance provenanceOfJob(const std::string& version, const std::string& jobGiven,
                           const JobResult& result) {
  const std::string& path = result.jobPath;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::vector<std::string> files;
  for (const JobSpectrumResult& sp : result.spectra) files.push_back(sp.file);
  Provenance p = collectProvenance(version, jobGiven, folder, path.substr(folder.size()), files);
  for (const JobEfficiencyFile& e : result.efficiencyFiles) {
    if (std::any_of(p.efficiencyFiles.begin(), p.efficiencyFiles.end(),
                    [&e](const FileProvenance& f) { return f.name == e.given; }))
      continue;
    p.efficiencyFiles.push_back(fileProvenance(e.given, e.path));
  }
  return p;
}

void attachProvenance(JobReport& report, const Provenance& p) {
  const ReportLanguageScope language(report.options.language);
  report.origin = p;
  report.hasOrigin = true;
  report.provenance = {
      {"Program", "Spektrum " + p.version},
      {"Job file (as given)", p.job.name},
      {"Job file", p.job.path},
      {"Job file content", sizeText(p.job)},
      {"Report made (UTC)", p.createdUtc},
      {"Computer", p.host.empty() ? "–" : p.host},
  };
}

}  // namespace spk
