#include "core/session/language.h"
#include "core/session/session.h"

#include <string>

#include "core/i18n/desk_captions.h"
#include "core/i18n/efficiency_captions.h"
#include "core/i18n/peak_search_captions.h"
#include "core/i18n/qc_caption.h"
#include "core/i18n/report_caption.h"

namespace spk {

const std::array<LanguageChoice, 7> kLanguageChoices = {{
    {1, "hung", "Command14"},
    {2, "ang", "Command12"},
    {3, "portu", "Command13"},
    {4, "swahil", "Command15"},
    {5, "espan", "Command16"},
    {6, "russn", "Command17"},
    {7, "arabic", "Command18"},
}};

namespace form1 {

namespace {
// Entries 0..22 of a table, in order.
constexpr const char* kMenuOfEntry[] = {
    "adatok",   "adatbe",    "ohfilebe",   "enerfit", "linpar",     "alt2",
    "uecal",    "uthcal",    "csakuran",   "thkecal", "annk",       "europiumst",
    "mutasd",   "nfsc",      "fit1g",      "cster",   "egygausfit", "egygausnocal",
    "csucslis", "fileanal",  "helpk",      "anahelp", "progvege"};
static_assert(std::size(kMenuOfEntry) == 23);
}  // namespace

void applyLanguage(Session& s, int lang) {
  // Only the seven filled tables can be applied; an empty one would blank
  // every caption of the window.
  if (lang < 1 || lang > 7) return;
  s.langIndex = static_cast<std::int16_t>(lang);
  const auto& t = s.captionTable[static_cast<std::size_t>(s.langIndex)];
  FormModel& f = s.form1;
  for (std::size_t e = 0; e < std::size(kMenuOfEntry); ++e) f.setCaption(kMenuOfEntry[e], t[e]);
  f.title = t[23];
  f.setCaption("Command10", t[24]);
  f.setCaption("Command11", t[25]);
  f.setCaption("Label3", t[26]);
  f.setCaption("Command2", t[27]);
  f.setCaption("Command1", t[28]);
  // The paging buttons: the table's word and a fixed arrow, no blank between.
  f.setCaption("Command6", t[29] + "->");
  f.setCaption("Command7", "<-" + t[29]);
  f.setCaption("Command8", t[29] + "++>");
  f.setCaption("Command9", "<++" + t[29]);
  f.setCaption("nyelvek", t[31]);
  // The program's own item beside the tables' captions.
  f.setCaption(kReportItem, reportItemCaption(lang));
  f.setCaption(kEfficiencyItem, efficiencyCaptionsOf(lang).menuItem);
  f.setCaption(kPeakSearchItem, peakSearchCaptionsOf(lang).menuItem);
  f.setCaption(kQcItem, qcItemCaption(lang));
  f.setCaption(kPeakListWindowItem, deskCaptionsOf(lang).peakListItem);
  f.setCaption(kGainItem, deskCaptionsOf(lang).gainItem);
  // The file's own calibration, named as the origin line names it.
  f.setCaption("fajlkal", deskCaptionsOf(lang).fileCalibration);
  trackCalibration(s);  // the calibration's and the gain's lines
  s.notify("Form1");
}

}  // namespace form1
}  // namespace spk
