#include "core/i18n/peak_search_captions.h"

#include <array>

#include "core/i18n/captions.h"

namespace spk {

const PeakSearchCaptions& peakSearchCaptionsOf(int lang) {
  // The significance column is the net area over its decision threshold y*
  // (ISO 11929): above 1 the peak is there. "u" is the standard uncertainty.
  static const std::array<PeakSearchCaptions, kLanguages + 1> t = {{
      {},
      {"Csúcskeresés", "Energia (keV)", "Terület ± u", "FWHM (keV)", "Terület / y*", "Nuklid"},
      {"Peak search", "Energy (keV)", "Area ± u", "FWHM (keV)", "Area / y*", "Nuclide"},
      {"Busca de picos", "Energia (keV)", "Área ± u", "FWHM (keV)", "Área / y*", "Nuclídeo"},
      {"Tafuta vilele", "Nishati (keV)", "Eneo ± u", "FWHM (keV)", "Eneo / y*", "Nuklidi"},
      {"Búsqueda de picos", "Energía (keV)", "Área ± u", "FWHM (keV)", "Área / y*", "Nucleido"},
      {"Poisk pikov", "Energiya (keV)", "Ploshchad' ± u", "FWHM (keV)", "Ploshchad' / y*",
       "Nuklid"},
      {"Albahth ean alqimam", "Altaqa (keV)", "Almisaha ± u", "FWHM (keV)", "Almisaha / y*",
       "Alnawida"},
  }};
  const int l = (lang >= 1 && lang <= kLanguages) ? lang : 1;
  return t[static_cast<std::size_t>(l)];
}

}  // namespace spk
