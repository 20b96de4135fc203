#include "core/peaksearch/peak_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>

#include "core/fit/fit_plot.h"
#include "core/i18n/axis_captions.h"
#include "core/i18n/peak_search_captions.h"
#include "core/peaksearch/peak_identify.h"
#include "core/peaksearch/peak_search.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk::peaktable {

namespace {

// A calibration other than the start-up identity: energies in keV.
bool calibrated(const Calibration& c) { return c.aa != 1 || c.bb != 0 || c.cc != 0; }

// The width function the session holds once something has given one (a
// calibration from lines, "szelesseg", a file's type): the start-up sigma =
// 1 x E keV is none.
bool widthGiven(const Calibration& c) { return c.widthSlope != 1.0f || c.widthConst != 0.0f; }

void showTable(Session& s, bool shown) {
  s.foundPeaks.tableVisible = shown;
  s.notify(kPeakTableWindow);
}

// What the table sorts a column by.
double numericKey(const FoundPeakEntry& p, int column) {
  switch (column) {
    case 0:
      return p.energy;
    case 1:
      return p.area;
    case 2:
      return p.fwhm;
    default:
      return p.significance;
  }
}

}  // namespace

Colour componentColour(int k) {
  // Blue, green, magenta, dark cyan, brown and orange in turn: each apart
  // from the red counts and the black sum.
  static constexpr Rgb kTurn[] = {{0, 70, 200},  {0, 140, 0},  {200, 0, 200},
                                  {0, 140, 140}, {140, 90, 0}, {240, 130, 0}};
  const Rgb c = kTurn[static_cast<std::size_t>(k) % std::size(kTurn)];
  return Colour::of(c.r, c.g, c.b);
}

Colour backgroundColour() { return Colour::of(128, 128, 128); }

void csucskereses_Click(Session& s) {
  const int last = s.channelCount;
  const bool cal = calibrated(s);
  if (s.spectrumLoaded == 0 || last < 1) {
    s.ui().message(kSearchEmpty, Buttons::Ok);
    return;
  }
  if (cal && !(s.slopeAt(1) > 0 && s.slopeAt(last) > 0)) {
    s.ui().message(kSearchCalibration, Buttons::Ok);
    return;
  }
  PeakSearchOptions opt;
  opt.lo = static_cast<int>(std::ceil(std::max(1.0, s.xmin)));
  opt.hi = static_cast<int>(std::floor(std::min<double>(last, s.xmax)));
  if (opt.lo > opt.hi) {
    s.ui().message(kSearchRange, Buttons::Ok);
    return;
  }
  if (widthGiven(s)) opt.width = WidthFunction::fromCalibration(s);
  const std::span<const std::int32_t> counts(s.spectrumCounts.data() + 1,
                                             static_cast<std::size_t>(last));

  FoundPeaks found;
  found.calibrated = cal;
  found.lo = opt.lo;
  found.hi = opt.hi;
  found.sortColumn = s.foundPeaks.sortColumn;
  found.sortAscending = s.foundPeaks.sortAscending;
  // Nothing counted in the range: no peak, whatever the width.
  const bool anyCounts = std::any_of(counts.begin() + (opt.lo - 1), counts.begin() + opt.hi,
                                     [](std::int32_t c) { return c != 0; });
  if (anyCounts) {
    const PeakSearchResult r = searchPeaks(counts, 1, opt);
    if (!r.ok) {
      s.ui().message(r.why, Buttons::Ok);
      return;
    }
    for (const MultipletResult& m : r.regions) {
      FoundRegion fr;
      fr.lo = m.lo;
      fr.hi = m.hi;
      fr.b0 = m.b0;
      fr.b1 = m.b1;
      fr.xm = m.xm;
      fr.redChi2 = m.redChi2();
      fr.iterations = m.iterations;
      for (const MultipletPeak& pk : m.peaks)
        fr.components.push_back({pk.centroid, pk.area, pk.sigma});
      found.regions.push_back(std::move(fr));
    }
    for (const FoundPeak& p : r.peaks) {
      if (!p.significant) continue;
      const PeakInUnits u = peakInUnits(p, s, cal);
      FoundPeakEntry e;
      e.centroid = p.centroid;
      e.energy = u.energy;
      e.energyUnc = u.energyUnc;
      e.area = p.area;
      e.areaUnc = p.areaUnc;
      e.fwhm = u.fwhm;
      e.significance = p.decisionThreshold > 0 ? p.area / p.decisionThreshold
                                               : std::numeric_limits<double>::infinity();
      e.nuclide = u.nuclide.value_or("");
      e.region = p.region;
      // The region's component nearest to the peak is the peak's own.
      const FoundRegion& fr = found.regions[static_cast<std::size_t>(p.region)];
      for (std::size_t k = 0; k < fr.components.size(); ++k)
        if (std::fabs(fr.components[k].centroid - p.centroid) <
            std::fabs(fr.components[static_cast<std::size_t>(e.component)].centroid - p.centroid))
          e.component = static_cast<int>(k);
      found.peaks.push_back(std::move(e));
    }
  }
  const bool none = found.peaks.empty();
  if (none) {
    found.regions.clear();
    found.tableVisible = false;
  } else {
    found.tableVisible = true;
  }
  s.foundPeaks = std::move(found);
  s.notify(kPeakTableWindow);
  form1::rajzolfgv(s);
  if (none) s.ui().message(kSearchNoPeak, Buttons::Ok);
}

Table tableOf(const Session& s) {
  const FoundPeaks& f = s.foundPeaks;
  const PeakSearchCaptions& cap = peakSearchCaptionsOf(s.langIndex);
  Table t;
  t.title = cap.menuItem;
  if (f.calibrated || f.empty()) {
    t.headers = {cap.energy, cap.area, cap.fwhm, cap.significance, cap.nuclide};
  } else {
    // Without a calibration the energies are channels.
    const std::string& ch = axisCaptionsOf(s.langIndex).channel;
    t.headers = {ch, cap.area, "FWHM (" + ch + ")", cap.significance, cap.nuclide};
  }
  t.sortColumn = f.sortColumn;
  t.ascending = f.sortAscending;
  t.visible = f.tableVisible && !f.empty();
  const NumberMarks& marks = s.numberMarks;
  for (std::size_t i = 0; i < f.peaks.size(); ++i) {
    const FoundPeakEntry& p = f.peaks[i];
    Row r;
    r.peak = static_cast<int>(i);
    r.cells[0] = Format(p.energy, "####0.00", marks);
    r.cells[1] =
        Format(p.area, "#########0", marks) + " ± " + Format(p.areaUnc, "#########0", marks);
    r.cells[2] = Format(p.fwhm, "###0.00", marks);
    r.cells[3] = std::isfinite(p.significance) ? Format(p.significance, "#####0.0", marks) : "∞";
    r.cells[4] = p.nuclide;
    t.rows.push_back(std::move(r));
  }
  const int col = std::clamp(f.sortColumn, 0, kColumns - 1);
  std::stable_sort(t.rows.begin(), t.rows.end(), [&](const Row& a, const Row& b) {
    const FoundPeakEntry& pa = f.peaks[static_cast<std::size_t>(a.peak)];
    const FoundPeakEntry& pb = f.peaks[static_cast<std::size_t>(b.peak)];
    if (col == 4) {
      // Peaks without a nuclide come last either way round.
      if (pa.nuclide.empty() != pb.nuclide.empty()) return pb.nuclide.empty();
      return f.sortAscending ? pa.nuclide < pb.nuclide : pb.nuclide < pa.nuclide;
    }
    const double ka = numericKey(pa, col), kb = numericKey(pb, col);
    return f.sortAscending ? ka < kb : kb < ka;
  });
  return t;
}

void sortBy(Session& s, int column) {
  if (column < 0 || column >= kColumns) return;
  FoundPeaks& f = s.foundPeaks;
  if (f.sortColumn == column) {
    f.sortAscending = !f.sortAscending;
  } else {
    f.sortColumn = column;
    f.sortAscending = true;
  }
  s.notify(kPeakTableWindow);
}

void close(Session& s) { showTable(s, false); }

void showRegion(Session& s, int peak) {
  const FoundPeaks& f = s.foundPeaks;
  if (peak < 0 || peak >= static_cast<int>(f.peaks.size())) return;
  const FoundPeakEntry& pk = f.peaks[static_cast<std::size_t>(peak)];
  if (pk.region < 0 || pk.region >= static_cast<int>(f.regions.size())) return;
  const FoundRegion& r = f.regions[static_cast<std::size_t>(pk.region)];
  const int x11 = r.lo, x22 = r.hi;

  const auto background = [&](double x) { return r.b0 + r.b1 * (x - r.xm); };
  const auto component = [&](const FoundComponent& c, double x) {
    if (!(c.sigma > 0)) return 0.0;
    const double t = (x - c.centroid) / c.sigma;
    return c.area * std::exp(-0.5 * t * t) / (std::sqrt(2 * std::numbers::pi) * c.sigma);
  };
  const auto model = [&](double x) {
    double v = background(x);
    for (const FoundComponent& c : r.components) v += component(c, x);
    return v;
  };

  dialog1::ensureCreated(s);
  double m = 0;
  for (int x = x11; x <= x22; ++x) m = std::max(m, static_cast<double>(s.countAt(x)));
  DisplayList& p = dialog1::startPicture(s, m, x11, x22);
  FormModel& d = s.dialog1;
  // The curves at a quarter channel, so a narrow peak is drawn round.
  const int steps = 4 * (x22 - x11);
  const auto curve = [&](auto value, Colour c) {
    if (steps < 1) return;
    p.line(x11, value(x11), x11 + 0.25, value(x11 + 0.25), c);
    for (int i = 2; i <= steps; ++i) p.lineTo(x11 + 0.25 * i, value(x11 + 0.25 * i), c);
  };
  // The sum first: each component, drawn over it on the background, shows in
  // its own colour, and the sum shows where the components overlap.
  curve(model, Colour::fore());
  p.line(x11, background(x11), x22, background(x22), backgroundColour());
  for (std::size_t k = 0; k < r.components.size(); ++k) {
    const FoundComponent& c = r.components[k];
    curve([&](double x) { return background(x) + component(c, x); },
          componentColour(static_cast<int>(k)));
  }
  const double radius = (x22 - x11) / 50.0;
  const Colour red = Colour::palette(4);
  for (int x = x11; x <= x22; ++x) p.circle(x, s.countAt(x), radius, red);
  dialog1::drawAxes(s);

  // The labels show the peak of the row; the figures of the region's fit
  // beside them.
  const NumberMarks& nm = s.numberMarks;
  const FoundComponent& own = r.components[static_cast<std::size_t>(pk.component)];
  std::string name = Format(pk.energy, "####0.00", nm) + (f.calibrated ? " keV" : "");
  if (!pk.nuclide.empty()) name += " " + pk.nuclide;
  d.setCaption("Label4", name);
  dialog1::nameSpectrum(s);
  d.setCaption("Label3", "Pos= " + Format(pk.centroid, "####0.00", nm));
  d.setCaption("Label12", f.calibrated ? "Energia= " + Format(pk.energy, "####0.00", nm) + " keV"
                                       : std::string());
  d.setCaption("Label7", "Ter= " + Format(pk.area, "########00.0", nm));
  d.setCaption("Label11", "Hiba-ter " + Format(pk.areaUnc, "########0.00", nm));
  d.setCaption("Label13", "Ter/y*= " + (std::isfinite(pk.significance)
                                            ? Format(pk.significance, "#####0.0", nm)
                                            : std::string("∞")));
  d.setCaption("Label14", "");
  d.setCaption("Label5", "Sig= " + Format(own.sigma, "###0.000", nm));
  d.setCaption("Label9", "chi2= " + Format(r.redChi2, "######0.000", nm));
  d.setCaption("Label10", generalFormat(r.iterations));
  d.setCaption("Label8", "multiplett: " + generalFormat(static_cast<int>(r.components.size())) +
                             " csúcs, " + generalFormat(x11) + "–" + generalFormat(x22) +
                             ". csatorna");
  // The limit buttons and "Listába" act on the single-peak fit windows.
  for (int b = 2; b <= 8; ++b) d["Command" + std::to_string(b)].enabled = false;
  d.enabled = true;
  d.visible = true;
  s.notify("Dialog1");
}

}  // namespace spk::peaktable
