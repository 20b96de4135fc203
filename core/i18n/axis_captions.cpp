#include "core/i18n/axis_captions.h"

#include <array>

#include "core/i18n/captions.h"

namespace spk {

const AxisCaptions& axisCaptionsOf(int lang) {
  // Russian and Arabic in Latin letters, as in their caption tables. The
  // kilo-electronvolt keeps its symbol in every language.
  static const std::array<AxisCaptions, kLanguages + 1> t = {{
      {},
      {"csatorna", "keV", "beütés", "energia (keV)"},  // 1 Hungarian
      {"channel", "keV", "counts", "energy (keV)"},    // 2 English
      {"canal", "keV", "contagens", "energia (keV)"},  // 3 Portuguese
      {"chaneli", "keV", "hesabu", "nishati (keV)"},   // 4 Swahili
      {"canal", "keV", "cuentas", "energía (keV)"},    // 5 Spanish
      {"kanal", "keV", "otschety", "energiya (keV)"},  // 6 Russian
      {"qanat", "keV", "aladd", "taqa (keV)"},         // 7 Arabic
  }};
  const int l = (lang >= 1 && lang <= kLanguages) ? lang : 1;
  return t[static_cast<std::size_t>(l)];
}

}  // namespace spk
