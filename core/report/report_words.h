#pragma once
// The language of a job report: English (the default) or Hungarian. The page
// is written in English; each word and sentence passes through reportWord,
// which gives its Hungarian while a Hungarian page is being made. The fit
// pictures take the axis words of the same language.
#include <string>
#include <vector>

namespace spk {

enum class ReportLanguage { English, Hungarian };

// The report's language for a window language (1..7, numbered as the caption
// tables): Hungarian for 1, English for every other.
ReportLanguage reportLanguageOfWindow(int lang);
// "en" or "hu", as the page's <html lang> says.
const char* reportLanguageCode(ReportLanguage l);
// The language of a page's code; English for any code but "hu".
ReportLanguage reportLanguageOfCode(const std::string& code);
// The caption tables' language number of the fit pictures' words: 1 or 2.
int reportPictureLanguage(ReportLanguage l);

// The language reportWord answers in on this thread while the scope lives.
class ReportLanguageScope {
 public:
  explicit ReportLanguageScope(ReportLanguage l);
  ~ReportLanguageScope();
  ReportLanguageScope(const ReportLanguageScope&) = delete;
  ReportLanguageScope& operator=(const ReportLanguageScope&) = delete;

 private:
  ReportLanguage before_;
};

// The English text itself, or its Hungarian in a Hungarian scope. A text
// without a Hungarian stays English and is remembered (untranslatedReportWords).
std::string reportWord(const std::string& english);
// The same for a text that may be data (a reason from elsewhere): one without
// a Hungarian stays as it is, unremembered.
std::string reportWordIfKnown(const std::string& text);
// The English of a Hungarian text of the table (the check reads the labels of
// a Hungarian page); the text itself when it is none.
std::string reportEnglishOf(const std::string& text);

// The English texts asked for in Hungarian that have no Hungarian, since the
// program started (a test's net for words added without one).
std::vector<std::string> untranslatedReportWords();

}  // namespace spk
