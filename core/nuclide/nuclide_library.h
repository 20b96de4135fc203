#pragma once
// The nuclide library: per nuclide its half-life with its uncertainty, the
// evaluation its values come from, and the photon lines used to measure it
// (energy, emission probability with its uncertainty, whether the line is in
// a coincidence cascade, which other nuclides have a line within a FWHM).
// The program carries data/nuclides.txt compiled in (builtinNuclideLibrary);
// a lab's own file in the same form is read by readNuclideLibraryFile.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spk {

// Seconds in the units a half-life may be written in; a year is 365.2422 days.
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kSecondsPerYear = 365.2422 * kSecondsPerDay;

enum class LineKind { Gamma, XRay };

struct EmissionLine {
  double energyKeV = 0;
  double percent = 0;     // photons per 100 decays of the nuclide
  double percentUnc = 0;  // its standard uncertainty, same unit
  LineKind kind = LineKind::Gamma;
  bool cascade = false;             // coincidence summing can change its peak
  std::vector<std::string> near;    // nuclides with a line within a FWHM
};

// The share of a parent's decays that lead to this nuclide (Tl-208 from Bi-212).
struct Branch {
  std::string parent;
  double percent = 0, percentUnc = 0;
};

// The decay scheme a coincidence-summing correction needs: the daughter's
// levels with the decays feeding each directly, and the gamma transitions
// between them. Photons other than gamma rays that arrive with a level's
// feeding or a transition: annihilation photons of a beta+ feeding, and K
// X-rays of an electron capture or of a conversion.
struct SchemeLevel {
  std::string name;        // unique in the nuclide
  double energyKeV = 0;    // above the daughter's ground state
  double feeding = 0;      // % of the nuclide's decays that go straight to it
  double betaPlus = 0;     // of those, % of all decays by beta+ (two 511 keV photons each)
  double kx = 0;           // K X-rays per 100 decays feeding it (electron capture)
  double kxEnergyKeV = 0;  // their mean energy
};

struct SchemeGamma {
  double energyKeV = 0;
  int from = 0, to = 0;    // level indices
  double percent = 0;      // gamma photons per 100 decays
  double alpha = 0;        // total internal conversion coefficient
  double kx = 0;           // K X-rays per 100 transitions (conversion in the K shell)
  double kxEnergyKeV = 0;
};

struct DecayScheme {
  std::string source;      // the evaluation the levels and transitions come from
  std::vector<SchemeLevel> levels;
  std::vector<SchemeGamma> gammas;
  bool empty() const { return levels.empty(); }
  // The transition of a line at energyKeV within toleranceKeV (the closest), or -1.
  int gammaAt(double energyKeV, double toleranceKeV) const;
};

struct Nuclide {
  std::string name;                   // "Cs-137", "Pa-234m"
  double halfLife = 0;                // seconds
  double halfLifeUnc = 0;             // seconds, standard uncertainty
  std::string halfLifeText;           // as written in the file: "30.05 0.08 a"
  std::string source;                 // evaluation and version: "DDEP 2018"
  std::optional<Branch> branch;
  std::vector<EmissionLine> lines;    // in the file's order
  DecayScheme scheme;                 // empty when the library has none

  // ln 2 / T, per second.
  double decayConstant() const;
  // The line closest to energyKeV within toleranceKeV, or null.
  const EmissionLine* lineAt(double energyKeV, double toleranceKeV) const;
};

struct NuclideLibrary {
  std::vector<Nuclide> nuclides;  // in the file's order
  // By name, letter case aside ("cs-137" finds "Cs-137"); null when absent.
  const Nuclide* find(std::string_view name) const;
};

struct NuclideLibraryOutcome {
  bool ok = false;
  std::string why;  // the line and the fault, in the system's words
  NuclideLibrary library;
};

// Reads the library's text form (see data/nuclides.txt). A damaged text is
// refused whole, naming the first faulty line.
NuclideLibraryOutcome parseNuclideLibrary(std::string_view text);

// The same, from a file (through files: regular files only).
NuclideLibraryOutcome readNuclideLibraryFile(const std::string& path);

// The text of data/nuclides.txt as built into the program.
std::string_view builtinNuclideText();
// That text read once; the program's own data is sound (a test reads it).
const NuclideLibrary& builtinNuclideLibrary();

}  // namespace spk
