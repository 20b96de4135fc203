// The job report's language: English by default and for every window
// language but Hungarian, Hungarian with --lang 1; the fit pictures' words
// follow the page's, and --check reproduces a page in its own language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;
using spk::test::slurp;

const fs::path kExamples = fs::path(SPEKTRUM_TEST_DATA) / ".." / ".." / "examples" / "job";

class CliReportLanguage : public ::testing::Test {
 protected:
  CliReportLanguage() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_cli_report_language_" + std::to_string(rd()));
    fs::create_directories(dir);
    for (const char* file : {"bg.mca", "sample_01.mca", "sample_02.mca", "sample_03.mca", "soil.ana"})
      if (fs::exists(kExamples / file)) fs::copy_file(kExamples / file, dir / file);
  }
  ~CliReportLanguage() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  CliRun run(const std::string& args) { return spk::test::runCli("analyse " + args, dir / "io"); }
  std::string job() const { return "\"" + (dir / "soil.ana").string() + "\" --quiet --no-history"; }
  // The page without the row that records when it was made.
  static std::string timeless(const std::string& html) {
    return std::regex_replace(html, std::regex("<tr><td>[^<]*\\(UTC\\)</td><td>[^<]*</td></tr>"), "");
  }
  fs::path dir;
};

struct LanguageCase {
  const char* option;
  const char* code;      // <html lang>
  const char* heading;   // <h1>
  const char* counts;    // the fit pictures' axis words
  const char* channel;
  const char* otherCounts;  // the other language's, never on the page
};

TEST_F(CliReportLanguage, ThePageAndItsPicturesSpeakTheChosenLanguage) {
  if (!fs::exists(dir / "soil.ana")) GTEST_SKIP() << "no example job";
  const LanguageCase cases[] = {
      {"", "en", "Analysis report", ">counts</text>", ">channel</text>", ">beütés</text>"},
      {"--lang 2", "en", "Analysis report", ">counts</text>", ">channel</text>", ">beütés</text>"},
      {"--lang 7", "en", "Analysis report", ">counts</text>", ">channel</text>", ">beütés</text>"},
      {"--lang 1", "hu", "Kiértékelési jelentés", ">beütés</text>", ">csatorna</text>", ">counts</text>"},
  };
  std::string english;
  for (const LanguageCase& c : cases) {
    const fs::path report = dir / (std::string("report") + c.code + c.option + ".html");
    const CliRun r = run(job() + " --report \"" + report.string() + "\" " + c.option);
    ASSERT_EQ(r.status, 0) << c.option << ": " << r.err;
    const std::string html = slurp(report);
    EXPECT_NE(html.find(std::string("<html lang=\"") + c.code + "\">"), std::string::npos) << c.option;
    EXPECT_NE(html.find(std::string("<h1>") + c.heading + "</h1>"), std::string::npos) << c.option;
    EXPECT_NE(html.find(c.counts), std::string::npos) << c.option;
    EXPECT_NE(html.find(c.channel), std::string::npos) << c.option;
    EXPECT_EQ(html.find(c.otherCounts), std::string::npos) << c.option;
    // Every English report is the same page, whichever number chose it.
    if (std::string(c.code) == "en") {
      if (english.empty()) english = timeless(html);
      EXPECT_EQ(timeless(html), english) << c.option;
    } else {
      EXPECT_EQ(html.find("Analysis report"), std::string::npos);
      EXPECT_EQ(html.find("Net area (counts)"), std::string::npos);
      EXPECT_NE(html.find("Nettó terület (beütés)"), std::string::npos);
      EXPECT_NE(html.find("<td>Feladatfájl</td>"), std::string::npos);
    }
    // The check renders the page again in its own language.
    const CliRun check = run(job() + " --check \"" + report.string() + "\"");
    EXPECT_EQ(check.status, 0) << c.option << ": " << check.out << check.err;
    EXPECT_EQ(check.out.rfind("reproduced: ", 0), 0u) << check.out;
  }
}

TEST_F(CliReportLanguage, AWordChangedOnAHungarianPageDiffers) {
  if (!fs::exists(dir / "soil.ana")) GTEST_SKIP() << "no example job";
  const fs::path report = dir / "hu.html";
  ASSERT_EQ(run(job() + " --report \"" + report.string() + "\" --lang 1").status, 0);
  std::string html = slurp(report);
  const std::string word = "Kimutatási határ (Bq/kg)";
  const std::size_t at = html.find(word);
  ASSERT_NE(at, std::string::npos);
  html.replace(at, word.size(), "Detection limit (Bq/kg)");
  std::ofstream(report, std::ios::binary) << html;
  const CliRun check = run(job() + " --check \"" + report.string() + "\"");
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.out.find("differs: page: "), std::string::npos) << check.out;
}

TEST_F(CliReportLanguage, BadLanguageNumbersAreUsageErrors) {
  const struct {
    const char* args;
    const char* why;
  } cases[] = {{"x.ana --report r.html --lang 0", "--lang must be a whole number from 1 to 7"},
               {"x.ana --report r.html --lang 8", "--lang must be a whole number from 1 to 7"},
               {"x.ana --report r.html --lang hu", "--lang must be a whole number from 1 to 7"},
               {"x.ana --report r.html --lang ''", "--lang must be a whole number from 1 to 7"},
               {"x.ana --lang 1", "--lang needs --report"}};
  for (const auto& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err.rfind(std::string("spektrum-cli analyse: ") + c.why + "\n", 0), 0u) << c.args << ": " << r.err;
  }
}

}  // namespace
