// Attenuation in a sample's matrix: mu/rho from xraylib and the NIST table
// against published values, the self-absorption factor over a container
// against the thin slab's closed form, and the transfer of an efficiency from
// the calibration's matrix to a sample's.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/activity/efficiency_file.h"
#include "core/activity/matrix_correction.h"
#include "core/attenuation/attenuation.h"
#include "core/attenuation/self_absorption.h"

namespace spk {
namespace {

using Composition = std::vector<std::pair<std::string, double>>;
const Composition kWater = {{"H", 11.19}, {"O", 88.81}};
const Composition kResin = {{"C", 72.1}, {"H", 6.0}, {"O", 21.9}};

// Published mu/rho (cm2/g, total with coherent scattering) at the NIST
// standard energies: J. H. Hubbell and S. M. Seltzer, NISTIR 5632, version 1.4
// (2004), tables 3 and 4, the XCOM values; water from its own table (4), the
// resin as XCOM forms a mixture, from the elements' (3) by mass fraction.
const std::vector<double> kGridKeV = {40, 50, 60, 100, 200, 500, 1000, 1500, 2000, 3000};
const std::vector<double> kWaterPublished = {0.2683, 0.2269, 0.2059, 0.1707, 0.1370,
                                             0.09687, 0.07072, 0.05754, 0.04942, 0.03969};
const std::vector<double> kH = {0.3458, 0.3355, 0.3260, 0.2944, 0.2429, 0.1729, 0.1263, 0.1027, 0.08769, 0.06921};
const std::vector<double> kC = {0.2076, 0.1871, 0.1753, 0.1514, 0.1229, 0.08715, 0.06361, 0.05179, 0.04442, 0.03562};
const std::vector<double> kO = {0.2585, 0.2132, 0.1907, 0.1551, 0.1237, 0.08729, 0.06372, 0.05185, 0.04459, 0.03597};

// Between the standard energies, the published values interpolated
// log-log, as the tables' users do (the curves are smooth there: no edge
// of H, C or O lies above 1 keV).
double published(const std::vector<double>& values, double keV) {
  std::size_t i = 0;
  while (i + 2 < kGridKeV.size() && keV > kGridKeV[i + 1]) ++i;
  const double f = std::log(keV / kGridKeV[i]) / std::log(kGridKeV[i + 1] / kGridKeV[i]);
  return std::exp(std::log(values[i]) + f * std::log(values[i + 1] / values[i]));
}

TEST(MassAttenuation, WaterAndResinAgreeWithPublishedValuesWithinTwoPercent) {
  std::vector<double> resin;
  for (std::size_t i = 0; i < kGridKeV.size(); ++i)
    resin.push_back((72.1 * kC[i] + 6.0 * kH[i] + 21.9 * kO[i]) / 100);
  // Lines of the samples: Pb-210, Am-241, Co-57, Cs-137, Co-60, Tl-208,
  // and standard energies on both sides of xraylib's end at 800 keV.
  for (double e : {46.5, 50.0, 59.54, 100.0, 122.06, 200.0, 500.0, 661.66, 1000.0, 1332.5, 2000.0, 2614.5}) {
    const Attenuation w = mixtureMassAttenuation(kWater, e), r = mixtureMassAttenuation(kResin, e);
    ASSERT_TRUE(w.ok && r.ok) << e << " " << w.why << r.why;
    EXPECT_NEAR(w.value / published(kWaterPublished, e), 1, 0.02) << "water " << e << " keV";
    EXPECT_NEAR(r.value / published(resin, e), 1, 0.02) << "resin " << e << " keV";
  }
  // mu = rho mu/rho.
  const Attenuation mu = linearAttenuation(kResin, 1.15, 661.66);
  ASSERT_TRUE(mu.ok);
  EXPECT_DOUBLE_EQ(mu.value, 1.15 * mixtureMassAttenuation(kResin, 661.66).value);
}

TEST(MassAttenuation, TheTwoSourcesMeetAt800keV) {
  // Below: xraylib; above: the table. A step at the joint would show as a
  // step in every factor.
  for (int z : {1, 6, 8, 14, 20, 26, 50, 82, 92}) {
    const Attenuation below = massAttenuation(z, kXraylibMaxKeV), above = massAttenuation(z, kXraylibMaxKeV + 1e-6);
    ASSERT_TRUE(below.ok && above.ok) << z;
    EXPECT_NEAR(below.value / above.value, 1, 1e-3) << "Z = " << z;
  }
}

TEST(MassAttenuation, RefusesWhatItCannotKnow) {
  struct Case {
    Composition composition;
    double density, keV;
    const char* says;
  } cases[] = {
      {kWater, 1, 20, "30 keV és 3000 keV között"},
      {kWater, 1, 3500, "30 keV és 3000 keV között"},
      {{{"H", 50}, {"Xx", 50}}, 1, 100, "ismeretlen elem: Xx"},
      {{{"Np", 100}}, 1, 100, "ismeretlen elem: Np"},
      {kWater, 0, 100, "sűrűség"},
      {kWater, -1.2, 100, "sűrűség"},
      {{}, 1, 100, "üres"},
  };
  for (const Case& c : cases) {
    const Attenuation a = linearAttenuation(c.composition, c.density, c.keV);
    EXPECT_FALSE(a.ok) << c.says;
    EXPECT_NE(a.why.find(c.says), std::string::npos) << a.why;
  }
  EXPECT_EQ(elementNumber("U"), 92);
  EXPECT_EQ(elementNumber("Pb"), 82);
  EXPECT_EQ(elementNumber("pb"), 0);
}

TEST(SelfAbsorption, ThinSlabFarOnItsAxisFollowsTheClosedForm) {
  // Far away, every ray leaves the slab straight down: F = (1 - e^-x)/x, x = mu H.
  const SampleVolume slab{1.0, 0.3};
  const DetectorModel far{3, 6, -1000};
  const SelfAbsorptionKernel k = selfAbsorptionKernel(slab, far);
  EXPECT_NEAR(selfAbsorption(k, 0), 1, 1e-12);
  for (double x : {0.01, 0.1, 0.5, 1.0, 3.0}) {
    const double mu = x / slab.height;
    EXPECT_NEAR(selfAbsorption(k, mu), (1 - std::exp(-x)) / x, 1e-4) << "mu H = " << x;
  }
}

TEST(SelfAbsorption, CloseGeometriesConvergeAndFallWithMu) {
  for (const SampleVolume v : {SampleVolume{6.0 / 2, 3.53}, SampleVolume{11.2 / 2, 8.69, 7.85 / 2, 6.8}}) {
    const DetectorModel d = defaultDetector(v);
    const SelfAbsorptionKernel coarse = selfAbsorptionKernel(v, d), fine = selfAbsorptionKernel(v, d, 0.5);
    double last = 1;
    for (double mu : {0.05, 0.1, 0.2, 0.3}) {
      const double f = selfAbsorption(coarse, mu);
      EXPECT_LT(f, last) << mu;
      last = f;
      // The quadrature: halving the panels moves the factor little, and the
      // ratio of two matrices' (all that is used) less.
      EXPECT_NEAR(selfAbsorption(fine, mu) / f, 1, 5e-3) << v.radius << " " << mu;
      EXPECT_NEAR((selfAbsorption(fine, mu) / selfAbsorption(fine, 0.2)) / (f / selfAbsorption(coarse, 0.2)), 1, 2e-3)
          << v.radius << " " << mu;
    }
  }
}

Geometry geometry(const char* container, double density, const char* composition) {
  Geometry g;
  EXPECT_EQ(parseContainer(container, g), "");
  EXPECT_EQ(parseComposition(composition, g), "");
  g.density = density;
  return g;
}

TEST(MatrixCorrection, OneForEqualMatricesBelowOneAndRisingForADenserSample) {
  const std::vector<double> lines = {46.5, 59.54, 122.06, 344.28, 661.66, 1332.5, 2614.5};
  for (const char* container : {"pillbox:6.0,3.53", "marinelli:11.2,8.69,7.85,6.8"}) {
    const Geometry cal = geometry(container, 1.15, "C:72.1,H:6.0,O:21.9");
    const MatrixCorrectionOutcome same = matrixCorrection(cal, cal);
    ASSERT_TRUE(same.ok) << same.why;
    const MatrixCorrectionOutcome dense = matrixCorrection(cal, geometry(container, 1.6, "C:72.1,H:6.0,O:21.9"));
    ASSERT_TRUE(dense.ok) << dense.why;
    // A mineral soil of the same density: its heavier elements absorb more at
    // low energy, where the photoelectric effect grows with Z; at Compton
    // energies attenuation goes with electrons per gram, which the resin's
    // hydrogen raises, so there the soil lets more out.
    const MatrixCorrectionOutcome soil =
        matrixCorrection(cal, geometry(container, 1.15, "O:49,Si:33,Al:7,Fe:4,Ca:3,K:2,C:2"));
    ASSERT_TRUE(soil.ok) << soil.why;
    double last = 0;
    for (double e : lines) {
      const Attenuation one = same.correction.factor(e), k = dense.correction.factor(e), s = soil.correction.factor(e);
      ASSERT_TRUE(one.ok && k.ok && s.ok) << e;
      EXPECT_EQ(one.value, 1.0) << e;
      EXPECT_LT(k.value, 1) << container << " " << e;
      EXPECT_GT(k.value, last) << container << " " << e;
      last = k.value;
      if (e < 60) {
        EXPECT_LT(s.value, 1) << container << " " << e;
      }
      if (e > 300) {
        EXPECT_GT(s.value, 1) << container << " " << e;
      }
    }
    EXPECT_FALSE(dense.correction.factor(25).ok);
  }
}

TEST(MatrixCorrection, RefusesWhatCannotBeCarriedOver) {
  const Geometry cal = geometry("marinelli:11.2,8.69,7.85,6.8", 1.15, "C:72.1,H:6.0,O:21.9");
  Geometry noDensity = cal;
  noDensity.density.reset();
  Geometry foreign = cal;
  foreign.composition = {{"Xx", 100}};
  struct Case {
    Geometry calibration, sample;
    const char* says;
  } cases[] = {
      {Geometry{}, cal, "nincs geometria"},
      {cal, geometry("pillbox:6.0,3.53", 1.15, "C:72.1,H:6.0,O:21.9"), "tartálya eltér"},
      {cal, geometry("marinelli:11.2,8.69,7.85,6.0", 1.15, "C:72.1,H:6.0,O:21.9"), "tartálya eltér"},
      {noDensity, cal, "a hatásfokfájl sűrűsége"},
      {cal, foreign, "ismeretlen elem: Xx"},
  };
  for (const Case& c : cases) {
    const MatrixCorrectionOutcome o = matrixCorrection(c.calibration, c.sample);
    EXPECT_FALSE(o.ok) << c.says;
    EXPECT_NE(o.why.find(c.says), std::string::npos) << o.why;
  }
}

TEST(MatrixCorrection, TheCalibrationMatrixIsRecordedAtEachPoint) {
  EfficiencyFile f;
  f.geometry = geometry("pillbox:6.0,3.53", 1.15, "C:72.1,H:6.0,O:21.9");
  f.points.push_back({"Am-241", 59.54, 0.05, 0.001, true, "", 0.1, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  f.points.push_back({"Cs-137", 661.66, 0.01, 0.0002, true, "", 0.1, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  f.points.push_back({"Am-241", 26.34, std::nullopt, std::nullopt, false, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  recordCalibrationMatrix(f);
  ASSERT_TRUE(f.points[0].attenuation && f.points[1].attenuation);
  EXPECT_DOUBLE_EQ(*f.points[1].attenuation, linearAttenuation(f.geometry.composition, 1.15, 661.66).value);
  EXPECT_LT(*f.points[0].selfAbsorption, *f.points[1].selfAbsorption);
  EXPECT_LT(*f.points[1].selfAbsorption, 1);
  EXPECT_FALSE(f.points[2].attenuation.has_value());  // below the data
}

}  // namespace
}  // namespace spk
