#include "core/i18n/efficiency_captions.h"

#include <array>

#include "core/i18n/captions.h"

namespace spk {

const EfficiencyCaptions& efficiencyCaptionsOf(int lang) {
  static const std::array<EfficiencyCaptions, kLanguages + 1> t = {{
      {},
      // 1 Hungarian
      {"Hatásfok-kalibráció…", "Hatásfok-kalibráció",
       "Kalibráló forrás spektruma", "Tanúsítvány", "Háttérspektrum (nem kötelező)", "Tallózás…",
       "Energiakalibráció AA,BB,CC (üres: a fájlé)", "A háttér kalibrációja AA,BB,CC (üres: a fájlé)",
       "Csúcsszélesség SLOPE,CONST keV (üres: becslés)", "Fokszám 0–5 (üres: az adatok szerint)",
       "A mérés időzónája, pl. +01:00 (üres: a gépé)", "Kalibrációk újraillesztése a vonalakból",
       "Számolás", "Hatásfokfájl mentése…", "Kép mentése…", "Bezár",
       "Nuklid", "E (keV)", "ε", "u(ε)", "maradék/u", "illesztve", "megjegyzés", "igen", "nem",
       "fokszám", "tartomány",
       "(ln ε − görbe) / u", "illesztett pont", "kihagyott pont", "görbe ±1σ",
       "Spektrumok", "Tanúsítványok", "Hatásfokfájlok", "Minden fájl"},
      // 2 English
      {"Efficiency calibration…", "Efficiency calibration",
       "Calibration source spectrum", "Certificate", "Background spectrum (optional)", "Browse…",
       "Energy calibration AA,BB,CC (empty: the file's)", "Background calibration AA,BB,CC (empty: the file's)",
       "Peak width SLOPE,CONST keV (empty: estimated)", "Degree 0–5 (empty: by the data)",
       "Time zone of the measurement, e.g. +01:00 (empty: this computer's)", "Refit the calibrations from the lines",
       "Compute", "Save efficiency file…", "Save picture…", "Close",
       "Nuclide", "E (keV)", "ε", "u(ε)", "residual/u", "used", "note", "yes", "no",
       "degree", "range",
       "(ln ε − curve) / u", "fitted point", "point left out", "curve ±1σ",
       "Spectra", "Certificates", "Efficiency files", "All files"},
      // 3 Portuguese
      {"Calibração de eficiência…", "Calibração de eficiência",
       "Espectro da fonte de calibração", "Certificado", "Espectro de fundo (opcional)", "Procurar…",
       "Calibração de energia AA,BB,CC (vazio: a do ficheiro)", "Calibração do fundo AA,BB,CC (vazio: a do ficheiro)",
       "Largura do pico SLOPE,CONST keV (vazio: estimada)", "Grau 0–5 (vazio: pelos dados)",
       "Fuso horário da medição, p. ex. +01:00 (vazio: o do computador)", "Reajustar as calibrações pelas linhas",
       "Calcular", "Salvar ficheiro de eficiência…", "Salvar imagem…", "Fechar",
       "Nuclídeo", "E (keV)", "ε", "u(ε)", "resíduo/u", "usado", "observação", "sim", "não",
       "grau", "intervalo",
       "(ln ε − curva) / u", "ponto ajustado", "ponto excluído", "curva ±1σ",
       "Espectros", "Certificados", "Ficheiros de eficiência", "Todos os ficheiros"},
      // 4 Swahili
      {"Urekebishaji wa ufanisi…", "Urekebishaji wa ufanisi",
       "Spektra ya chanzo cha urekebishaji", "Cheti", "Spektra ya mandharinyuma (si lazima)", "Vinjari…",
       "Urekebishaji wa nishati AA,BB,CC (tupu: wa faili)", "Urekebishaji wa mandharinyuma AA,BB,CC (tupu: wa faili)",
       "Upana wa kilele SLOPE,CONST keV (tupu: makadirio)", "Daraja 0–5 (tupu: kwa data)",
       "Saa za eneo la kipimo, k.m. +01:00 (tupu: za kompyuta)", "Rekebisha upya kutoka kwa mistari",
       "Hesabu", "Hifadhi faili ya ufanisi…", "Hifadhi picha…", "Funga",
       "Nuklidi", "E (keV)", "ε", "u(ε)", "baki/u", "imetumika", "maelezo", "ndiyo", "hapana",
       "daraja", "kipindi",
       "(ln ε − mkunjo) / u", "nukta iliyotumika", "nukta iliyoachwa", "mkunjo ±1σ",
       "Spektra", "Vyeti", "Faili za ufanisi", "Faili zote"},
      // 5 Spanish
      {"Calibración de eficiencia…", "Calibración de eficiencia",
       "Espectro de la fuente de calibración", "Certificado", "Espectro de fondo (opcional)", "Examinar…",
       "Calibración de energía AA,BB,CC (vacío: la del archivo)", "Calibración del fondo AA,BB,CC (vacío: la del archivo)",
       "Anchura de pico SLOPE,CONST keV (vacío: estimada)", "Grado 0–5 (vacío: según los datos)",
       "Huso horario de la medida, p. ej. +01:00 (vacío: el del equipo)", "Reajustar las calibraciones con las líneas",
       "Calcular", "Guardar archivo de eficiencia…", "Guardar imagen…", "Cerrar",
       "Nucleido", "E (keV)", "ε", "u(ε)", "residuo/u", "usado", "nota", "sí", "no",
       "grado", "intervalo",
       "(ln ε − curva) / u", "punto ajustado", "punto excluido", "curva ±1σ",
       "Espectros", "Certificados", "Archivos de eficiencia", "Todos los archivos"},
      // 6 Russian
      {"Kalibrovka effektivnosti…", "Kalibrovka effektivnosti",
       "Spektr kalibrovochnogo istochnika", "Sertifikat", "Spektr fona (neobyazatel'no)", "Obzor…",
       "Energeticheskaya kalibrovka AA,BB,CC (pusto: iz faila)", "Kalibrovka fona AA,BB,CC (pusto: iz faila)",
       "Shirina pika SLOPE,CONST keV (pusto: otsenka)", "Stepen' 0–5 (pusto: po dannym)",
       "Chasovoi poyas izmereniya, napr. +01:00 (pusto: komp'yutera)", "Pereopredelit' kalibrovki po liniyam",
       "Vychislit'", "Sokhranit' fail effektivnosti…", "Sokhranit' risunok…", "Zakryt'",
       "Nuklid", "E (keV)", "ε", "u(ε)", "ostatok/u", "ispol'zovan", "primechanie", "da", "net",
       "stepen'", "diapazon",
       "(ln ε − krivaya) / u", "ispol'zovannaya tochka", "isklyuchennaya tochka", "krivaya ±1σ",
       "Spektry", "Sertifikaty", "Faily effektivnosti", "Vse faily"},
      // 7 Arabic
      {"Muayarat alkafaa…", "Muayarat alkafaa",
       "Tayf masdar almuayara", "Alshahada", "Tayf alkhalfiya (ikhtiyari)", "Istiraad…",
       "Muayarat altaqa AA,BB,CC (farigh: min almalaf)", "Muayarat alkhalfiya AA,BB,CC (farigh: min almalaf)",
       "Ard alqimma SLOPE,CONST keV (farigh: taqdir)", "Aldaraja 0–5 (farigh: hasab albayanat)",
       "Almintaqa alzamaniya lilqiyas, mithl +01:00 (farigh: lilhasub)", "Iadat muayarat min alkhutut",
       "Ihsab", "Hifz malaf alkafaa…", "Hifz alsura…", "Ighlaq",
       "Alnuwaydat", "E (keV)", "ε", "u(ε)", "albaqi/u", "mustakhdam", "mulahaza", "naam", "la",
       "aldaraja", "almada",
       "(ln ε − almunhana) / u", "nuqta mustakhdama", "nuqta mustabaada", "almunhana ±1σ",
       "Atyaf", "Shahadat", "Milaffat alkafaa", "Kull almilaffat"},
  }};
  const int l = (lang >= 1 && lang <= kLanguages) ? lang : 1;
  return t[static_cast<std::size_t>(l)];
}

}  // namespace spk
