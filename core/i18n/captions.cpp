#include "core/i18n/captions.h"

namespace spk {
namespace {

using Table = std::array<std::string, kCaptionEntries>;

// One table per language, entries in the order the main window applies them:
// 0..22 menus, 23 title, 24..28 buttons and label, 29 the paging word,
// 30 the end question, 31 the language menu.
const std::array<Table, kLanguages + 1>& tables() {
  static const std::array<Table, kLanguages + 1> t = {{
      Table{},
      // 1 Hungarian (entry 4 ends with a blank, as it always has)
      Table{"Adatok", "file beolvasás", "összehasonlító file Be", "Energia kalibráció",
            "lineáris paraméterek megadása ", "általános 1-2-3 csúcsra", "U-Th-K", "U-Th", "U",
            "Th-K", "K-511", "Eu152", "mutasd a pm-ket", "Amptek XRF", "Fit1", "Cézium",
            "Manual-kalibrált", "Manual-csatona", "Csúcslista", "Ana-File", "Sugó", "anafile",
            "Vége", "Spektrumok kiértékelése", "uránsor", "Saját Mappa", "Y-skála",
            "Teljes spektrum", "X nagyítás", "köv", "Valóban vége?", "Nyelv"},
      // 2 English
      Table{"Data", "File Read", "File for comparision", "Energy calibration",
            "set linear fit parameters", "general fit for 1-2-3 peaks", "U-Th-K", "U-Th", "U",
            "Th-K", "K-511", "Eu152", "show calib parameters", "Amptek XRF", "Fit1", "Caeium",
            "Manual-calibrated", "Manual-channels", "Peak list", "Ana-File", "Help", "anafile",
            "End", "Analysis of spectra", "uranium series", "My Folder", "Y scale",
            "Total range", "X enlargement", "next", "Really end?", "Language"},
      // 3 Portuguese
      Table{"Dados", "Arquivo lido", "Arquivo para comparaçao", "Calibraçao de Energia",
            "definir parâmetros de ajuste linear", "ajuste geral para picos 1-2-3", "U-Th-K",
            "U-Th", "U", "Th-K", "K-511", "Eu152", "mostre parâmetros calib", "Amptek XRF",
            "Fit1", "Césio", "Manuais - Calibrado", "Manuais - canais", "Lista de pico",
            "Ana-File", "Socorro", "anafile", "Fim", "Análise de espectros", "série de urânio",
            "Minha Pasta", "Y escala", "Alcance Total", "X alargamento", "próx",
            "Realmente fim?", "Língua"},
      // 4 Swahili
      Table{"Takwimu", "Kusoma", "Linganisha", "Nguvu Calibration", "Weka vigezo vinavyolingana",
            "kawaida inafaa kwa 1-2-3", "U-Th-K", "U-Th", "U", "T-K", "K-511", "Eu152",
            "onyesha vigezo vya calib", "Amptek XRF", "Fit1", "Caesi", "Mwongozo - calibrated",
            "Mwongozo-Njia za", "Orodha ya kilele", "Faili ya Ana", "Msaada", "anafile",
            "Mwisho", "uchambuzi wa spectra", "mfululizo wa urani", "Folda Yangu", "Y mizani",
            "Jumla ya masafa", "X upanuzi", "ijayo", "Kweli mwisho?", "Lugha"},
      // 5 Spanish (the question starts with a plain '?')
      Table{"Datos", "Lectura de archivo", "Archivo para la comparación", "Calibración de energía",
            "establecer parámetros de ajuste lineal", "ajuste general para 1-2-3 picos",
            "U-Th-K", "U-Th", "U", "TH-K", "K-511", "Eu152", "mostrar los parámetros de calib",
            "Amptek XRF", "Fit1", "Cesio", "Manual calibrado", "Canales manuales",
            "Lista de picos", "Archivo de ana", "Ayuda", "anafile", "Fin",
            "Análisis de espectros", "serie de uranio", "Mi carpeta", "Y escala", "Rango total",
            "X ampliación", "Sigui", "?Realmente terminar?", "Idioma"},
      // 6 Russian, in Latin letters
      Table{"Dannyye", "Chteniye fayla", "Fayl dlya sravneniya", "Kalibrovka energii",
            "ustanovit' parametry lineynoy podgonki", "v tselom podkhodit dlya 1-2-3 pikov",
            "U-Th-K", "U-Th", "U", "Th-K", "K-511", "Yey152", "pokazat' parametry kalibrovki",
            "Amptek XRF", "belok Fit1", "tseziy", "Rukovodstvo kalibrovannyye",
            "Rukovodstvo-kanaly", "Spisok pikov", "Ana-File", "Pomogite", "anafile", "Konets",
            "Analiz spektrov", "uranovaya seriya", "Moya papka", "Y shkala", "Obshchiy diapazon",
            "X rasshireniye", "sleduy", "Neuzheli konets?", "Yazyk"},
      // 7 Arabic, in Latin letters
      Table{"albayanat", "qara'at almilafi", "milaf lilmuqarana", "Mueayarat altaaqa",
            "dubit almuealamat tanasab alkhati", "yuslih aleamat limudat 1-2-3 qimam", "U-th-K",
            "U-th", "U", "al-K", "K-511", "Eu152", "'iizhar almuelamat calib", "Amptek XRF",
            "Fit1", "sayazyum", "mueayirat dalil", "qanawat alyadawia", "qayimat aldharwa",
            "ana-malaf", "musaeada", "anafile", "alnihaya", "tahlil al'atyaf",
            "silsilat alyuranium", "Milafiy", "Y miqyas", "Alnitaq al'iijmaliu",
            "X takbir - atisae", "altaali", "Haqana nihayatan?", "Lugha"},
  }};
  return t;
}

const std::array<std::string, kLanguages + 1>& labels() {
  static const std::array<std::string, kLanguages + 1> l = {
      "",
      "Keresett fájlok: ",
      "File extensions: ",
      "Extensoes de arquivo: ",
      "Viendelezi vya faili: ",
      "Extensiones de archivo: ",
      "Rasshireniya faylov: ",
      "Mulhaqat almilafaat: ",
  };
  return l;
}

// Callers pass 1..7; anything else falls back to Hungarian, the language at
// start, rather than reading outside the tables.
int clampLang(int lang) { return (lang >= 1 && lang <= kLanguages) ? lang : 1; }

}  // namespace

const std::array<std::string, kCaptionEntries>& captionsOf(int lang) {
  return tables()[static_cast<std::size_t>(clampLang(lang))];
}

const std::string& extensionsLabelOf(int lang) {
  return labels()[static_cast<std::size_t>(clampLang(lang))];
}

}  // namespace spk
