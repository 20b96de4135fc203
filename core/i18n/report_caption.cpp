#include "core/i18n/report_caption.h"

#include <array>

namespace spk {

const std::string& reportItemCaption(int lang) {
  static const std::array<std::string, 8> captions = {
      "Jelentés mentése…",     // unused: 0 reads as Hungarian below
      "Jelentés mentése…",     // 1 Hungarian
      "Save report…",          // 2 English
      "Salvar relatório…",     // 3 Portuguese
      "Hifadhi ripoti…",       // 4 Swahili
      "Guardar informe…",      // 5 Spanish
      "Sokhranit' otchet…",    // 6 Russian
      "Hifz altaqrir…",        // 7 Arabic
  };
  return captions[lang >= 1 && lang <= 7 ? static_cast<std::size_t>(lang) : 1];
}

}  // namespace spk
