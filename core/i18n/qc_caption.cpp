#include "core/i18n/qc_caption.h"

#include <array>

namespace spk {

const std::string& qcItemCaption(int lang) {
  static const std::array<std::string, 8> captions = {
      "Minőségellenőrzés…",     // unused: 0 reads as Hungarian below
      "Minőségellenőrzés…",     // 1 Hungarian
      "Quality control…",       // 2 English
      "Controlo de qualidade…", // 3 Portuguese
      "Udhibiti wa ubora…",     // 4 Swahili
      "Control de calidad…",    // 5 Spanish
      "Kontrol' kachestva…",    // 6 Russian
      "Murajaat aljawda…",      // 7 Arabic
  };
  return captions[lang >= 1 && lang <= 7 ? static_cast<std::size_t>(lang) : 1];
}

}  // namespace spk
