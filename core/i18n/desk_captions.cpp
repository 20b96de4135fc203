#include "core/i18n/desk_captions.h"

#include <array>

#include "core/i18n/captions.h"

namespace spk {

const DeskCaptions& deskCaptionsOf(int lang) {
  static const std::array<DeskCaptions, kLanguages + 1> t = {{
      {},
      {"Csúcslista ablak…", "Erősítés…",
       "Az erősítési tényező (a kalibrációs ablakok szorzója):", "Erősítés", "Kalibráció",
       "nincs", "a fájl kalibrációja", "kézi", "alap", "a beolvasott spektrumé",
       "(más spektrumon készült)", "Legutóbbi fájlok", "spektrum", "sor", "mentve"},
      {"Peak list window…", "Gain…", "The gain factor (scales every calibration window):", "Gain",
       "Calibration", "none", "the file's calibration", "manual", "default", "from the spectrum read",
       "(made on another spectrum)", "Recent files", "spectra", "lines", "saved"},
      {"Janela da lista de picos…", "Ganho…",
       "O fator de ganho (multiplica as janelas de calibração):", "Ganho", "Calibração", "nenhuma",
       "calibração do arquivo", "manual", "padrão", "do espectro lido",
       "(feita em outro espectro)", "Arquivos recentes", "espectros", "linhas", "salvo"},
      {"Dirisha la orodha ya vilele…", "Ukuzaji…",
       "Kipengele cha ukuzaji (huzidisha madirisha ya urekebishaji):", "Ukuzaji", "Urekebishaji",
       "hakuna", "urekebishaji wa faili", "kwa mkono", "chaguo-msingi", "ya spektra iliyosomwa",
       "(ulifanywa kwenye spektra nyingine)", "Faili za karibuni", "spektra", "mistari", "imehifadhiwa"},
      {"Ventana de la lista de picos…", "Ganancia…",
       "El factor de ganancia (multiplica las ventanas de calibración):", "Ganancia",
       "Calibración", "ninguna", "calibración del archivo", "manual", "por defecto",
       "del espectro leído", "(hecha en otro espectro)", "Archivos recientes", "espectros", "líneas", "guardado"},
      {"Okno spiska pikov…", "Usilenie…",
       "Koeffitsient usileniya (umnozhaet okna kalibrovki):", "Usilenie", "Kalibrovka", "net",
       "kalibrovka fajla", "vruchnuyu", "po umolchaniyu", "iz prochitannogo spektra",
       "(sdelana na drugom spektre)", "Nedavnie fajly", "spektrov", "strok", "sokhraneno"},
      {"Nafidhat qaimat alqimam…", "Alkasb…",
       "Eamil alkasb (yudrib nawafidh almueayara):", "Alkasb", "Almueayara", "la shay'",
       "mueayarat almilaf", "yadawi", "iftiradi", "min altaif almaqru'",
       "(ujriyat ealaa taif akhar)", "Almilafat al'akhira", "atyaf", "sutur", "hufiza"},
  }};
  const int l = (lang >= 1 && lang <= kLanguages) ? lang : 1;
  return t[static_cast<std::size_t>(l)];
}

}  // namespace spk
