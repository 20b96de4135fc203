#pragma once
// A measurement history for the control-chart window tests: 30 weekly
// background spectra ("week1.spe" ..) of detector "HPGe-1" in 2026, whose
// 1460.8 keV line wobbles a little and moves away in the last five weeks, so
// the charts have something to flag.
#include <cstdio>
#include <string>

#include "core/history/history.h"

namespace spk::test {

inline bool writeWeeklyHistory(const std::string& path) {
  HistoryDb db;
  std::string why;
  if (!db.open(path, HistoryDb::Mode::Write, &why)) return false;
  for (int w = 0; w < 30; ++w) {
    HistoryRun r;
    r.command = "analyse";
    r.version = "test";
    r.recordedUtc = "2026-12-13T00:00:00Z";
    HistorySpectrum s;
    s.role = "background";
    s.name = "week" + std::to_string(w + 1) + ".spe";
    char day[32];
    std::snprintf(day, sizeof day, "2026-%02d-%02dT08:00:00Z", 1 + w / 4, 1 + (w % 4) * 7);
    s.startUtc = day;
    s.liveTime = 86400;
    s.detector = "HPGe-1";
    const double wobble = (w * 7919 % 13) / 13.0 - 0.5;
    HistoryNaturalLine l;
    l.energy = 1460.8;
    l.found = true;
    l.centroid = 4056.7 + 0.1 * wobble + (w >= 25 ? 0.4 * (w - 24) : 0);
    l.centroidUnc = 0.05;
    l.fwhm = 1.7 + 0.02 * wobble;
    l.fwhmUnc = 0.01;
    l.area = 10000 + 100 * wobble;
    l.areaUnc = 100;
    s.naturalLines.push_back(l);
    r.spectra.push_back(s);
    if (!db.record(r, &why)) return false;
  }
  return true;
}

}  // namespace spk::test
