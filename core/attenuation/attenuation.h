#pragma once
// Photon attenuation in a sample's matrix from its elemental composition and
// density. Values in, values out.
//
// The mass attenuation coefficient mu/rho of an element (total, with coherent
// scattering: what takes a photon out of the full-energy peak's straight path)
// comes from two sources:
// - 30 to 800 keV: xraylib's CS_Total (Debian libxrl-dev; version 4.0.0 carries
//   data from 0.1 keV to 800 keV for Z 1..92 and refuses energies above);
// - above 800 keV to 3 MeV: the NIST table of Hubbell and Seltzer (XCOM cross
//   sections, xcom_table.cpp), interpolated linearly in log(mu/rho) against
//   log(E). The two agree to 0.03 % at 800 keV for every element, so the
//   joint does not show.
// A mixture's mu/rho is the mass-fraction weighted sum of its elements'
// (the mass % are normalised to their sum), and mu = rho * mu/rho.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace spk {

inline constexpr double kAttenuationMinKeV = 30;
inline constexpr double kAttenuationMaxKeV = 3000;
inline constexpr double kXraylibMaxKeV = 800;

// The atomic number of an element symbol ("H", "Pb"), 1..92; 0 when unknown.
int elementNumber(std::string_view symbol);

struct Attenuation {
  bool ok = false;
  double value = 0;
  std::string why;
};

// mu/rho of element Z (cm2/g) at keV.
Attenuation massAttenuation(int z, double keV);
// mu/rho of a mixture given as element symbols with mass %.
Attenuation mixtureMassAttenuation(const std::vector<std::pair<std::string, double>>& massPercent, double keV);
// mu (1/cm) of such a mixture at a density in g/cm3.
Attenuation linearAttenuation(const std::vector<std::pair<std::string, double>>& massPercent, double density,
                              double keV);

}  // namespace spk
