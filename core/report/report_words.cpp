#include "core/report/report_words.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace spk {

namespace {

thread_local ReportLanguage tCurrent = ReportLanguage::English;

// The report's English texts and their Hungarian. A text that runs on with a
// figure or a name after it ends as the English does (a blank, a colon).
const std::unordered_map<std::string, std::string>& hungarian() {
  static const std::unordered_map<std::string, std::string> m = {
      // The header.
      {"Analysis report", "Kiértékelési jelentés"},
      {"Only the counting uncertainty is included", "Csak a beütésszám bizonytalansága szerepel"},
      {": the job gives no relative uncertainties of efficiency, emission probability, mass and "
       "live time (no \"bizonytalansag\" record), so every ± below understates the uncertainty of "
       "the result.",
       ": a feladat nem ad relatív bizonytalanságot a hatásfokra, a gyakoriságra, a tömegre és az "
       "élő időre (nincs \"bizonytalansag\" rekord), így minden alábbi ± kisebb az eredmény "
       "valódi bizonytalanságánál."},
      {"Job file", "Feladatfájl"},
      {"Job", "Feladat"},
      {"Uncertainties", "Bizonytalanságok"},
      {"x ± u: u is the combined standard uncertainty (k = 1), given to two significant digits",
       "x ± u: u az eredő standard bizonytalanság (k = 1), két értékes jegyre"},
      {"Characteristic limits", "Karakterisztikus határok"},
      {"Efficiency curve", "Hatásfokgörbe"},
      {": from the spectrum ", ": a spektrumból: "},
      {" and the certificate ", ", a tanúsítványból: "},
      {" (reference time ", " (referenciaidő: "},
      {"completed", "befejeződött"},
      {"cancelled", "megszakítva"},
      {"stopped: ", "leállt: "},
      // Provenance.
      {"Provenance", "Eredet"},
      {"Program", "Program"},
      {"Job file (as given)", "Feladatfájl (ahogy megadták)"},
      {"Job file content", "A feladatfájl tartalma"},
      {"Report made (UTC)", "A jelentés készült (UTC)"},
      {"Computer", "Számítógép"},
      {"Spectrum", "Spektrum"},
      {"Bytes", "Bájt"},
      {" bytes, SHA-256 ", " bájt, SHA-256 "},
      {" (efficiency curve)", " (hatásfokgörbe)"},
      {"not readable: ", "nem olvasható: "},
      {"spektrum-cli analyse JOB --check REPORT.html runs the job again and says whether this page "
       "is reproduced: every number and word on it, every number at full precision and every file "
       "digest above. The program, the job file's path, the time and the computer above say how "
       "the report was made and are taken as written.",
       "A spektrum-cli analyse JOB --check REPORT.html újra lefuttatja a feladatot, és megmondja, "
       "hogy ez a lap ugyanígy áll-e elő: minden száma és szava, minden szám teljes pontossággal "
       "és minden fenti fájlkivonat. A fenti program, a feladatfájl útvonala, az idő és a "
       "számítógép azt mondja el, hogyan készült a jelentés; ezeket a leírtak szerint veszi."},
      // Drift.
      {"Calibration drift", "A kalibráció elmozdulása"},
      {"The natural lines fitted in every spectrum (centroid in channels with its standard "
       "uncertainty, width σ) and their change against the first spectrum. A line is flagged when "
       "its centroid moved by more than ",
       "A természetes vonalak illesztése minden spektrumban (a csúcshely csatornában, standard "
       "bizonytalanságával, a szélesség σ) és változásuk az első spektrumhoz képest. Egy vonal "
       "jelzést kap, ha a csúcshelye több mint "},
      {" combined standard uncertainties or its width changed by more than ",
       " eredő standard bizonytalansággal elmozdult, vagy a szélessége több mint "},
      {"No line drifted.", "Egy vonal sem mozdult el."},
      {" flag", " jelzés"},
      {" flags", " jelzés"},
      {" (marked below).", " (alább megjelölve)."},
      {" (reference)", " (viszonyítás)"},
      {"not found", "nem található"},
      {"not compared: ", "nincs összevetve: "},
      {"the calibration puts it outside the spectrum", "a kalibráció a spektrumon kívülre teszi"},
      {"no window to fit", "nincs illeszthető ablak"},
      {"the fit did not converge", "az illesztés nem konvergált"},
      {"no peak in the window", "nincs csúcs az ablakban"},
      {"no uncertainty of the position", "a hely bizonytalansága nem ismert"},
      {"the peak is not significant", "a csúcs nem szignifikáns"},
      {"not found in the first spectrum", "az első spektrumban nem található"},
      {"not found in this spectrum", "ebben a spektrumban nem található"},
      // Summary and nuclides.
      {"Summary: activity concentration (Bq/kg)", "Összefoglalás: aktivitáskoncentráció (Bq/kg)"},
      {" (background, rate)", " (háttér, beütésszám-sebesség)"},
      {"not identified (fitted at ", "nem azonosított (illesztve: "},
      {"detection limit", "kimutatási határ"},
      {"multiplet area (", "multiplett terület ("},
      {" peaks, ", " csúcs, "},
      {"A line whose result does not exceed its decision threshold is shown as &lt; detection "
       "limit, with the detection limit in brackets. Background spectra show their net count rates "
       "(a line without a peak: 0 with the continuum's counting uncertainty). ",
       "Ha egy vonal eredménye nem haladja meg a döntési küszöböt, &lt; kimutatási határ áll "
       "helyette, zárójelben a kimutatási határral. A háttérspektrumok nettó beütésszám-sebességüket "
       "mutatják (csúcs nélküli vonal: 0, a kontinuum beütésszámának bizonytalanságával). "},
      {"A fitted peak is taken as its line when its energy lies within max(",
       "Egy illesztett csúcs akkor a vonala, ha energiája a vonal energiájától legfeljebb max("},
      {"·√(u<sub>cal</sub>² + u<sub>c</sub>²), FWHM/2) of the line's energy: u<sub>cal</sub> the "
       "calibration's standard uncertainty (the root mean square of the natural lines' energy "
       "errors under it with their centroid uncertainties), u<sub>c</sub> the centroid's, FWHM = "
       "2.355 σ of the fit; otherwise the line is not identified, shown with the energy it was "
       "fitted at, and left out of the nuclides and indices.",
       "·√(u<sub>cal</sub>² + u<sub>c</sub>²), FWHM/2) távolságra van: u<sub>cal</sub> a "
       "kalibráció standard bizonytalansága (a természetes vonalak energiahibáinak négyzetes "
       "középértéke a csúcshelyek bizonytalanságával), u<sub>c</sub> a csúcshelyé, FWHM = az "
       "illesztés 2,355 σ-ja; különben a vonal nem azonosított, az illesztés energiájával áll, és "
       "kimarad a nuklidokból és az indexekből."},
      {"A line marked multiplet area lies in a region where the peak search found two or more "
       "significant peaks: they were fitted together (one straight continuum, a Gaussian each), "
       "and the line's net area, centroid, width and continuum (with the other peaks' tails under "
       "it) are those of the component at the line, identified by the same rule; the result files "
       "keep the one-peak fit. ",
       "A multiplett területtel jelölt vonal olyan tartományban van, ahol a csúcskeresés két vagy "
       "több szignifikáns csúcsot talált: ezeket együtt illesztette (egy egyenes kontinuum, "
       "mindegyikre egy Gauss-görbe), és a vonal nettó területe, helye, szélessége és kontinuuma "
       "(alatta a többi csúcs szárnyaival) a vonalnál levő, ugyanazzal a szabállyal azonosított "
       "komponensé; az eredményfájlokban az egycsúcsos illesztés marad. "},
      {"Nuclides and building-material indices", "Nuklidok és építőanyag-indexek"},
      {"line ", "vonal: "},
      {"Index I", "I index"},
      {"needs Ra-226, Th-232 and K-40", "Ra-226, Th-232 és K-40 kell hozzá"},
      {"a concentration is not a number", "egy koncentráció nem szám"},
      {"no uncertainty function", "nincs bizonytalansági függvény"},
      {"A nuclide's concentration is the mean of its identified lines' activities weighted by "
       "1/u<sub>i</sub>², u<sub>i</sub> the part of each line's uncertainty that is its own "
       "(counting, background, emission probability); the efficiency, mass and live-time "
       "uncertainties are common to all lines of a spectrum and enter the mean, the indices and "
       "their sum whole (correlated). ",
       "Egy nuklid koncentrációja azonosított vonalai aktivitásának 1/u<sub>i</sub>² súlyú "
       "átlaga, u<sub>i</sub> a vonal bizonytalanságának saját része (beütésszám, háttér, "
       "gyakoriság); a hatásfok, a tömeg és az élő idő bizonytalansága egy spektrum minden "
       "vonalára közös, és egészében (korreláltan) kerül az átlagba, az indexekbe és összegükbe. "},
      {"So do an efficiency curve's uncertainty, one curve for the lines that use it, and a "
       "half-life's in a decay correction, one for the lines of the nuclide, each line with its own "
       "relative figure. ",
       "Ugyanígy a hatásfokgörbe bizonytalansága (egy görbe az azt használó vonalakra) és a "
       "bomlási korrekcióban a felezési időé (egy a nuklid vonalaira), minden vonalnál a saját "
       "relatív értékével. "},
      {"Nuclides and indices have their own decision thresholds and detection limits: a nuclide's "
       "take all its lines at one true concentration, an index's a true index made of the nuclides "
       "in the measured proportions (equal parts when a concentration is not positive). A nuclide "
       "judged on all its lines together may exceed its decision threshold where each line alone "
       "does not. y* is the decision threshold, y# the detection limit.",
       "A nuklidoknak és az indexeknek saját döntési küszöbük és kimutatási határuk van: a "
       "nuklidé minden vonalát egyazon valódi koncentrációnál veszi, az indexé a nuklidokból a "
       "mért arányban álló valódi indexet (egyenlő részekben, ha egy koncentráció nem pozitív). "
       "Egy nuklid minden vonala együtt meghaladhatja a döntési küszöböt ott is, ahol egyenként "
       "egyik sem. y* a döntési küszöb, y# a kimutatási határ."},
      // A line.
      {"Line ", "Vonal "},
      {"Result", "Eredmény"},
      {"no result", "nincs eredmény"},
      {"Fit", "Illesztés"},
      {"did not converge: no peak; the continuum is every count of the line's region",
       "nem konvergált: nincs csúcs; a kontinuum a vonal tartományának minden beütése"},
      {"Centroid (channel)", "Csúcshely (csatorna)"},
      {"Energy; σ (keV)", "Energia; σ (keV)"},
      {"Identification", "Azonosítás"},
      {"identified: ", "azonosított: "},
      {" keV from the line, tolerance ", " keV a vonaltól, tűrés "},
      {"Net area (counts)", "Nettó terület (beütés)"},
      {"One-peak fit", "Egycsúcsos illesztés"},
      {" counts", " beütés"},
      {"(the picture; not used: the peaks of the multiplet were fitted together)",
       "(a rajz; nincs felhasználva: a multiplett csúcsait együtt illesztette)"},
      {"Continuum and other peaks' tails under the peak",
       "Kontinuum és a többi csúcs szárnyai a csúcs alatt"},
      {"Continuum under the peak", "Kontinuum a csúcs alatt"},
      {"Efficiency; yield", "Hatásfok; gyakoriság"},
      {"Efficiency from the curve", "Hatásfok a görbéből"},
      {"relative standard uncertainty ", "relatív standard bizonytalanság "},
      {"Coincidence-summing factor", "Koincidenciaösszegzési tényező"},
      {" (in the efficiency)", " (a hatásfokban)"},
      {"Self-attenuation factor", "Önabszorpciós tényező"},
      {" (the sample's matrix over the calibration's, in the efficiency)",
       " (a minta mátrixáé a kalibrációéhoz képest, a hatásfokban)"},
      {"Decay correction to the reference time", "Bomlási korrekció a referenciaidőre"},
      {"Background rate (1/s)", "Háttér beütésszám-sebessége (1/s)"},
      {"Net rate (1/s)", "Nettó beütésszám-sebesség (1/s)"},
      {"Activity (Bq/kg)", "Aktivitás (Bq/kg)"},
      {"Decision threshold (Bq/kg)", "Döntési küszöb (Bq/kg)"},
      {"Detection limit (Bq/kg)", "Kimutatási határ (Bq/kg)"},
      {"does not exist", "nem létezik"},
      {"Variance shares", "Varianciahányadok"},
      {"counting", "beütésszám"},
      {"background", "háttér"},
      {"efficiency", "hatásfok"},
      {"yield", "gyakoriság"},
      {"mass", "tömeg"},
      {"time", "idő"},
      {"efficiency curve", "hatásfokgörbe"},
      {"half-life", "felezési idő"},
      {"the uncertainty function must not be negative", "a bizonytalansági függvény nem lehet negatív"},
      {"k values must be positive", "a k értékek legyenek pozitívak"},
      {"efficiency, yield and mass must be positive",
       "a hatásfok, a gyakoriság és a tömeg legyen pozitív"},
      {"relative uncertainty must not be negative", "a relatív bizonytalanság nem lehet negatív"},
      {"background live time must be positive", "a háttér élő ideje legyen pozitív"},
      // A spectrum.
      {" (background)", " (háttér)"},
      {"Record", "Rekord"},
      {"Live time", "Élő idő"},
      {"Mass", "Tömeg"},
      {"Calibration", "Kalibráció"},
      {"Calibration obtained", "A kalibráció eredete"},
      {"Calibration uncertainty", "A kalibráció bizonytalansága"},
      {" keV (from ", " keV ("},
      {" natural line", " természetes vonalból"},
      {" natural lines", " természetes vonalból"},
      {"not known: no natural line found; lines are identified by their width",
       "nem ismert: nem talált természetes vonalat; a vonalakat a szélességük szerint azonosítja"},
      {"Reference time", "Referenciaidő"},
      {": activities decay-corrected from the start of the measurement, ",
       ": az aktivitások bomlásra korrigálva a mérés kezdetétől, "},
      {"Relative uncertainties", "Relatív bizonytalanságok"},
      {"none given: only the counting, the efficiency curve's and the half-life's uncertainties "
       "are included",
       "nincs megadva: csak a beütésszám, a hatásfokgörbe és a felezési idő bizonytalansága "
       "szerepel"},
      {"none given: only the counting and the efficiency curve's uncertainties are included",
       "nincs megadva: csak a beütésszám és a hatásfokgörbe bizonytalansága szerepel"},
      {"none given: only the counting and the half-life's uncertainties are included",
       "nincs megadva: csak a beütésszám és a felezési idő bizonytalansága szerepel"},
      {"none given: only the counting uncertainty is included",
       "nincs megadva: csak a beütésszám bizonytalansága szerepel"},
      // How a spectrum was calibrated.
      {"fitted from natural lines (mode ", "természetes vonalakból illesztve (mód: "},
      {"thorium-potassium", "tórium-kálium"},
      {"uranium-thorium", "urán-tórium"},
      {"uranium-thorium-potassium", "urán-tórium-kálium"},
      {"potassium and 511 keV", "kálium és 511 keV"},
      {"europium-152", "európium-152"},
      {"given in the job (\"kalabc\")", "a feladatban megadva (\"kalabc\")"},
      {"kept from before", "a korábbi maradt"},
      {"; the calibration by mode ", "; a kalibráció a(z) "},
      {" was not made", ". mód szerint nem készült el"},
  };
  return m;
}

std::mutex& missedLock() {
  static std::mutex m;
  return m;
}
std::set<std::string>& missed() {
  static std::set<std::string> s;
  return s;
}

}  // namespace

ReportLanguage reportLanguageOfWindow(int lang) {
  return lang == 1 ? ReportLanguage::Hungarian : ReportLanguage::English;
}

const char* reportLanguageCode(ReportLanguage l) {
  return l == ReportLanguage::Hungarian ? "hu" : "en";
}

ReportLanguage reportLanguageOfCode(const std::string& code) {
  return code == "hu" ? ReportLanguage::Hungarian : ReportLanguage::English;
}

int reportPictureLanguage(ReportLanguage l) { return l == ReportLanguage::Hungarian ? 1 : 2; }

ReportLanguageScope::ReportLanguageScope(ReportLanguage l) : before_(tCurrent) { tCurrent = l; }
ReportLanguageScope::~ReportLanguageScope() { tCurrent = before_; }

std::string reportWord(const std::string& english) {
  if (tCurrent == ReportLanguage::English) return english;
  const auto& m = hungarian();
  const auto it = m.find(english);
  if (it != m.end()) return it->second;
  const std::lock_guard<std::mutex> lock(missedLock());
  missed().insert(english);
  return english;
}

std::string reportWordIfKnown(const std::string& text) {
  if (tCurrent == ReportLanguage::English) return text;
  const auto& m = hungarian();
  const auto it = m.find(text);
  return it == m.end() ? text : it->second;
}

std::string reportEnglishOf(const std::string& text) {
  for (const auto& [en, hu] : hungarian())
    if (hu == text) return en;
  return text;
}

std::vector<std::string> untranslatedReportWords() {
  const std::lock_guard<std::mutex> lock(missedLock());
  return {missed().begin(), missed().end()};
}

}  // namespace spk
