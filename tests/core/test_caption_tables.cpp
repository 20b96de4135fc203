// Every caption table of the windows' additions has a text in each of the
// seven languages, and a language other than Hungarian has its own words
// where the words are not shared ones (units, symbols, "log").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/i18n/axis_captions.h"
#include "core/i18n/captions.h"
#include "core/i18n/desk_captions.h"
#include "core/i18n/efficiency_captions.h"
#include "core/i18n/peak_search_captions.h"
#include "core/i18n/qc_caption.h"
#include "core/i18n/report_caption.h"
#include "core/i18n/window_texts.h"

namespace spk {
namespace {

// Every text of every table in language lang, with a name for messages.
std::vector<std::pair<std::string, std::string>> allTexts(int lang) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int t = 0; t < kWindowTexts; ++t)
    out.emplace_back("window text " + std::to_string(t), windowText(static_cast<WindowText>(t), lang));
  const DeskCaptions& d = deskCaptionsOf(lang);
  for (const std::string* s :
       {&d.peakListItem, &d.gainItem, &d.gainPrompt, &d.gain, &d.calibration, &d.noCalibration,
        &d.fileCalibration, &d.manual, &d.defaultGain, &d.fromReading, &d.otherSpectrum,
        &d.recentFiles, &d.spectra, &d.lines, &d.saved})
    out.emplace_back("desk caption", *s);
  const EfficiencyCaptions& e = efficiencyCaptionsOf(lang);
  for (const std::string* s :
       {&e.menuItem, &e.title, &e.spectrum, &e.certificate, &e.background, &e.browse,
        &e.calibration, &e.backgroundCalibration, &e.width, &e.degree, &e.zone, &e.recalibrate,
        &e.compute, &e.save, &e.savePicture, &e.close, &e.nuclide, &e.energy, &e.efficiency,
        &e.uncertainty, &e.residual, &e.used, &e.reason, &e.yes, &e.no, &e.degreeWord,
        &e.rangeWord, &e.residualAxis, &e.usedPoint, &e.unusedPoint, &e.curveBand,
        &e.spectrumFiles, &e.certificateFiles, &e.efficiencyFiles, &e.allFiles})
    out.emplace_back("efficiency caption", *s);
  const PeakSearchCaptions& p = peakSearchCaptionsOf(lang);
  for (const std::string* s : {&p.menuItem, &p.energy, &p.area, &p.fwhm, &p.significance, &p.nuclide})
    out.emplace_back("peak search caption", *s);
  const AxisCaptions& a = axisCaptionsOf(lang);
  for (const std::string* s : {&a.channel, &a.energy, &a.counts, &a.energyReadout})
    out.emplace_back("axis caption", *s);
  out.emplace_back("qc item", qcItemCaption(lang));
  out.emplace_back("report item", reportItemCaption(lang));
  return out;
}

TEST(CaptionTables, EveryTextIsFilledInEveryLanguage) {
  for (int lang = 1; lang <= kLanguages; ++lang)
    for (const auto& [what, text] : allTexts(lang))
      EXPECT_FALSE(text.empty()) << what << " in language " << lang;
}

// The window texts that are words (not "log" or a marker's name) differ from
// the Hungarian in every other language: none was left untranslated.
TEST(CaptionTables, WindowTextsAreTranslated) {
  for (int lang = 2; lang <= kLanguages; ++lang)
    for (int t = 0; t < kWindowTexts; ++t) {
      const auto w = static_cast<WindowText>(t);
      if (w == WindowText::LogItem || w == WindowText::Marker1 || w == WindowText::Marker2) continue;
      EXPECT_NE(windowText(w, lang), windowText(w, 1)) << "window text " << t << " in language " << lang;
    }
}

TEST(CaptionTables, WindowTextsKeepTheirHungarianWords) {
  EXPECT_EQ(windowText(WindowText::ViewMenu, 1), "Nézet");
  EXPECT_EQ(windowText(WindowText::SavePicture, 1), "Kép mentése…");
  EXPECT_EQ(windowText(WindowText::AboutItem, 1), "Névjegy");
  EXPECT_EQ(windowText(WindowText::ReportNotWritten, 1), "A jelentés nem írható: ");
  EXPECT_EQ(windowText(WindowText::ViewMenu, 2), "View");
  EXPECT_EQ(windowText(WindowText::SavePicture, 5), "Guardar imagen…");
  // Outside 1..7 the Hungarian, the language at start.
  EXPECT_EQ(windowText(WindowText::AboutItem, 0), "Névjegy");
  EXPECT_EQ(windowText(WindowText::AboutItem, 8), "Névjegy");
  // A message ends with the blank before what follows it.
  for (int lang = 1; lang <= kLanguages; ++lang)
    for (WindowText w : {WindowText::ReportNotWritten, WindowText::BadPictureExtension,
                         WindowText::PictureNotWritten, WindowText::Version, WindowText::Licence,
                         WindowText::Source})
      EXPECT_EQ(windowText(w, lang).substr(windowText(w, lang).size() - 2), ": ") << lang;
}

}  // namespace
}  // namespace spk
