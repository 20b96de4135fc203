#include "core/calib/known_lines.h"

#include <cmath>
#include <cstdint>

#include "core/analysis/peak_eval.h"
#include "core/fit/calibration.h"
#include "core/fit/drivers.h"
#include "core/navigation/navigation.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk {

// Energies in keV as the arithmetic uses them; windows on the nominal
// 4096-channel scale. The 609.3 keV window of uecalb starts at 820, the
// others at 830; the potassium label of uecalb has one blank, the others two.
const std::array<KnownLineCommand, 8> kKnownLineCommands = {{
    {"csakuran_Click",
     "U",
     "csakuran",
     CalStyle::Direct2,
     2,
     {{{"uránsor 351.9 keV", 351.9, 450, 510}, {"uránsor 609.3 keV", 609.32, 830, 950}, {}}}},
    {"uthcal_Click",
     "U-Th",
     "uthcal",
     CalStyle::Direct2,
     2,
     {{{"tórium 2614 keV", 2614.53, 3600, 3990}, {"uránsor 609.3 keV", 609.32, 830, 950}, {}}}},
    {"annk_Click",
     "K-511",
     "annk",
     CalStyle::Direct2,
     2,
     {{{"annihiláció 511 keV", 511, 490, 525}, {"kálium  1460.8 keV", 1460.8, 2050, 2250}, {}}}},
    {"europiumst_Click",
     "Eu152",
     "europiumst",
     CalStyle::Direct2,
     2,
     {{{"Eu152 344 keV", 344.28, 450, 500}, {"Eu152 1408 keV", 1408, 1950, 2000}, {}}}},
    {"thkecalb",
     "",
     "",
     CalStyle::Direct2,
     2,
     {{{"tórium 2614 keV", 2614.53, 3600, 3990}, {"kálium  1460.8 keV", 1460.8, 2050, 2250}, {}}}},
    {"uecalb",
     "",
     "",
     CalStyle::Direct3,
     3,
     {{{"tórium 2614.5 keV", 2614.53, 3600, 3990},
       {"kálium 1460.8 keV", 1460.8, 2050, 2250},
       {"uránsor 609.3 keV", 609.32, 820, 950}}}},
    {"thkecal_Click",
     "Th-K",
     "thkecal",
     CalStyle::Stepwise,
     2,
     {{{"kalibráció 2614.5 keV", 2614.53, 3600, 3990},
       {"kalibráció 1460.8 keV", 1460.8, 2050, 2250},
       {}}}},
    {"uecal_Click",
     "U-Th-K",
     "uecal",
     CalStyle::Stepwise,
     3,
     {{{"kalibráció 2614.5 keV", 2614.53, 3600, 3990},
       {"kalibráció 1460.8 keV", 1460.8, 2050, 2250},
       {"kalibráció 609.3 keV", 609.32, 830, 950}}}},
}};

const KnownLineCommand* knownLineCommand(const std::string& method) {
  for (const KnownLineCommand& c : kKnownLineCommands)
    if (method == c.method) return &c;
  return nullptr;
}

int scaledBound(float gainFactor, int nominal) {
  const double v = Int(static_cast<double>(gainFactor) * nominal);
  // A gain beyond any spectrum gives a window the driver refuses.
  if (!(v > -1.0e9) || !(v < 1.0e9)) return v > 0 ? 1000000000 : -1000000000;
  return static_cast<int>(v);
}

void calibrationStart(Session& s) {
  form1::Command2_Click(s);  // "Teljes spektrum"
  s.form1["Line1"].visible = false;
  s.form1["Line2"].visible = false;
  s.notify("Form1");
}

namespace {

struct Fitted {
  double position = 0, sigma = 0;
};

// Fits one line's window with the batch driver. Nothing when the window lies
// outside the spectrum, the driver refused it or the fit found no peak there:
// its position would otherwise be a stale, zero or made-up value.
std::optional<Fitted> fitLine(Session& s, int lo, int hi, const std::string& label) {
  const std::string outside = windowOutsideSpectrum(s, lo, hi);
  if (!outside.empty()) {
    // Refused as the driver refuses a window it cannot fit, then the line named.
    s.ui().message(kWindowRefused, Buttons::Ok);
    s.ui().message(lineNotUsableMessage(label, outside), Buttons::Ok);
    return std::nullopt;
  }
  double area = 0, sigma = 0, centroid = 0;
  const int mode = s.displayMode + 2;
  if (!fitgaussAna(s, lo, hi, area, sigma, centroid, label, mode)) {
    s.ui().message(lineNotUsableMessage(label, "az ablak nem illeszthető"), Buttons::Ok);
    return std::nullopt;
  }
  if (!std::isfinite(centroid) || !std::isfinite(sigma)) {
    s.ui().message(lineNotUsableMessage(label, "az illesztés nem adott helyet"), Buttons::Ok);
    return std::nullopt;
  }
  const std::string problem = fittedLineProblem(s, s.lastFit.status, area, sigma, centroid);
  if (!problem.empty()) {
    s.ui().message(lineNotUsableMessage(label, problem), Buttons::Ok);
    return std::nullopt;
  }
  return Fitted{centroid, sigma};
}

// The rules name no line when they refuse; for two lines the pair is named.
bool applyRule(Session& s, const std::string& labels, bool done, const std::string& why) {
  if (!done) s.ui().message(lineNotUsableMessage(labels, why), Buttons::Ok);
  return done;
}

bool directTwo(Session& s, const KnownLineCommand& c) {
  calibrationStart(s);
  const KnownLine& l1 = c.lines[0];
  const KnownLine& l2 = c.lines[1];
  const float g = s.gainFactor;
  return ecal2p(s, scaledBound(g, l1.lo), scaledBound(g, l1.hi), scaledBound(g, l2.lo),
                scaledBound(g, l2.hi), l1.energy, l2.energy, l1.label, l2.label);
}

// A stepwise command: the windows go to the fit-window table and the fit
// inspection window walks through them; its last "O.K." sets the calibration.
void stepwise(Session& s, const KnownLineCommand& c) {
  const int n = c.lineCount;
  s.windowCount = static_cast<std::int16_t>(n);
  s.peakCalMode = static_cast<std::int16_t>(n);
  s.windowIndex = 0;
  for (int k = 1; k <= n; ++k) {
    const KnownLine& l = c.lines[static_cast<std::size_t>(k - 1)];
    FitWindowRecord& rec = s.fitWindows[static_cast<std::size_t>(k)];
    rec.lo = toInt16(scaledBound(s.gainFactor, l.lo));
    rec.hi = toInt16(scaledBound(s.gainFactor, l.hi));
    rec.name = l.label;
    rec.fitMode = static_cast<std::int16_t>(s.displayMode + 2);
    rec.energy = static_cast<float>(l.energy);
    // Not fitted yet: a window the driver refuses keeps no position of an
    // earlier run that the last "O.K." could take for this line's.
    rec.par.fill(std::nanf(""));
    rec.parErr.fill(std::nanf(""));
    rec.status = 0;
  }
  fitgauss(s, 1);
}

}  // namespace

bool ecal2p(Session& s, int xk1, int xv1, int xk2, int xv2, double ee1, double ee2,
            const std::string& cim1, const std::string& cim2) {
  const std::optional<Fitted> f1 = fitLine(s, xk1, xv1, cim1);
  if (!f1) return false;
  const std::optional<Fitted> f2 = fitLine(s, xk2, xv2, cim2);
  if (!f2) return false;
  std::string why;
  const bool done = applyTwoPointRule(s, CalPoint{f1->position, ee1, f1->sigma},
                                      CalPoint{f2->position, ee2, f2->sigma}, &why);
  return applyRule(s, cim1 + "\", \"" + cim2, done, why);
}

bool uecalb(Session& s) {
  const KnownLineCommand& c = *knownLineCommand("uecalb");
  calibrationStart(s);
  std::array<Fitted, 3> f{};
  for (std::size_t k = 0; k < 3; ++k) {
    const KnownLine& l = c.lines[k];
    const std::optional<Fitted> got =
        fitLine(s, scaledBound(s.gainFactor, l.lo), scaledBound(s.gainFactor, l.hi), l.label);
    if (!got) return false;
    f[k] = *got;
  }
  std::string why;
  const bool done =
      applyThreePointRule(s, CalPoint{f[0].position, c.lines[0].energy, f[0].sigma},
                          CalPoint{f[1].position, c.lines[1].energy, f[1].sigma},
                          CalPoint{f[2].position, c.lines[2].energy, f[2].sigma}, &why);
  return applyRule(
      s, std::string(c.lines[0].label) + "\", \"" + c.lines[1].label + "\", \"" + c.lines[2].label,
      done, why);
}

bool thkecalb(Session& s) { return directTwo(s, *knownLineCommand("thkecalb")); }

namespace form1 {

bool csakuran_Click(Session& s) { return directTwo(s, *knownLineCommand("csakuran_Click")); }
bool uthcal_Click(Session& s) { return directTwo(s, *knownLineCommand("uthcal_Click")); }
bool annk_Click(Session& s) { return directTwo(s, *knownLineCommand("annk_Click")); }
bool europiumst_Click(Session& s) { return directTwo(s, *knownLineCommand("europiumst_Click")); }

void thkecal_Click(Session& s) {
  // This command has always run the start twice; the second changes nothing.
  calibrationStart(s);
  calibrationStart(s);
  stepwise(s, *knownLineCommand("thkecal_Click"));
}

void uecal_Click(Session& s) {
  calibrationStart(s);
  stepwise(s, *knownLineCommand("uecal_Click"));
}

void cster_Click(Session& s) {
  if (s.aa == 1 && s.bb == 0) {
    s.ui().message(kNotCalibrated, Buttons::Ok);
    return;
  }
  egycsucsatenergy(s, 661.0f, "Cézium 661");
}

void mutasd_Click(Session& s) {
  s.ui().message(
      "aa=" + generalFormat(s.aa) + "   bb=" + generalFormat(s.bb) + "   cc=" + generalFormat(s.cc),
      Buttons::Ok);
}

}  // namespace form1
}  // namespace spk
