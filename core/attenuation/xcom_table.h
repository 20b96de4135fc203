#pragma once
// The cited table of mass attenuation coefficients that carries the elements
// from 800 keV, where xraylib's data end, to 3 MeV (xcom_table.cpp).
#include <array>
#include <cstddef>

namespace spk {

inline constexpr std::size_t kXcomEnergies = 6;
inline constexpr std::size_t kXcomElements = 92;
extern const std::array<double, kXcomEnergies> kXcomEnergyMeV;
extern const std::array<std::array<double, kXcomEnergies>, kXcomElements> kXcomMassAttenuation;

}  // namespace spk
