#include "core/navigation/navigation.h"

namespace spk {

// Gamma lines of the radium-226 decay chain (radon progeny in equilibrium):
// energies in keV and emission probabilities in photons per 100 decays, as
// recommended by the Decay Data Evaluation Project (DDEP, LNHB) for Bi-214,
// Pb-214 and Ra-226. Only the ratios to entry 1 matter: entry 1, the 609 keV
// line of Bi-214, is the one whose height is measured in the spectrum.
const std::array<UranLine, 21> uranLines = {{
    {0.0, 0.0},         // unused
    {609.312, 45.49},   // Bi-214
    {351.932, 35.60},   // Pb-214
    {295.224, 18.42},   // Pb-214
    {241.997, 7.268},   // Pb-214
    {186.211, 3.555},   // Ra-226
    {768.356, 4.894},   // Bi-214
    {934.061, 3.10},    // Bi-214
    {1120.287, 14.91},  // Bi-214
    {1155.19, 1.633},   // Bi-214
    {1238.111, 5.831},  // Bi-214
    {1280.96, 1.434},   // Bi-214
    {1377.669, 3.987},  // Bi-214
    {1401.50, 1.330},   // Bi-214
    {1407.98, 2.394},   // Bi-214
    {1509.228, 2.130},  // Bi-214
    {1729.595, 2.878},  // Bi-214
    {1764.494, 15.31},  // Bi-214
    {1847.42, 2.025},   // Bi-214
    {2204.21, 4.913},   // Bi-214
    {2447.86, 1.548},   // Bi-214
}};

}  // namespace spk
