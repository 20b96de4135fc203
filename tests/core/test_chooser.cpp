// The file chooser: confirming a file or a job, the type list, the folder
// moves, and the own folder kept in "mappanev.txt" beside the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/job.h"
#include "core/io/chooser.h"
#include "core/io/spectrum_import.h"
#include "core/session/platform.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/file_size_limit.h"
#include "support/files.h"

namespace fs = std::filesystem;
using spk::Answer;
using spk::Buttons;
using spk::Session;
using spk::test::FakeUi;
namespace chooser = spk::chooser;
namespace form1 = spk::form1;

namespace {

using spk::test::writeFile;
using spk::test::slurp;

const std::string kOwnFolderHelp =
    "A mappanev.txt fájlban lehet megadni a kiindulási mappa nevét, ahol az adatfájlokat keresi a "
    "'spektrum'. Abban a mappában legyen a mappanev.txt, ahol maga a 'spektrum' program.";

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "spk_chooser_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    tmp = tmpl;
    const char* home = std::getenv("HOME");
    oldHome = home ? home : "";
    fs::create_directory(tmp / "home");
    setenv("HOME", (tmp / "home").c_str(), 1);
    fs::create_directory(tmp / "prog");
    spk::platform::setProgramFolder((tmp / "prog").string());
    spk::platform::setDesktopFolder("");
    s.reset();
  }
  void TearDown() override {
    spk::platform::setProgramFolder("");
    spk::platform::setDesktopFolder("");
    setenv("HOME", oldHome.c_str(), 1);
    std::error_code ec;
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(tmp, ec);
  }

  // A spectrum of eight channels in the plain count-list format.
  fs::path makeSpm(const fs::path& dir, const std::string& name) {
    fs::create_directories(dir);
    writeFile(dir / name, "8\n1\n4\n9\n30\n9\n4\n1\n0\n");
    return dir / name;
  }

  void fillResults(int count) {
    s.resultCount = static_cast<std::int16_t>(count);
    for (int k = 1; k <= count; ++k)
      for (int e = 1; e <= 10; ++e) s.fitResults[k][e] = static_cast<float>(k * 100 + e);
  }

  std::string mappanev() const { return (tmp / "prog" / "mappanev.txt").string(); }

  fs::path tmp;
  std::string oldHome;
  FakeUi ui;
  Session s{&ui};
};

// ---- opening the chooser ("file beolvasás")

TEST_F(ChooserTest, OpeningWithoutSpectrumAsksNothingAndShowsTheChooser) {
  s.peakListCounter = 7;
  form1::adatbe_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(s.dialog.visible);
  EXPECT_TRUE(s.dialog.enabled);
  EXPECT_EQ(s.peakListCounter, 0);
  // The chooser is marked for the views' flush at the end of the event.
  EXPECT_NE(std::find(s.changedWindows.begin(), s.changedWindows.end(), "Dialog"),
            s.changedWindows.end());
}

TEST_F(ChooserTest, OpeningOverASpectrumAsksAndCancelStops) {
  s.spectrumLoaded = 1;
  s.peakListCounter = 7;
  ui.answers.push_back(Answer::Cancel);
  form1::adatbe_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Az eddigi spektrum adatai és illesztései elvesznek!");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::OkCancel);
  EXPECT_EQ(ui.messages[0].title, "");
  EXPECT_FALSE(s.dialog.visible);
  EXPECT_EQ(s.peakListCounter, 7);
}

TEST_F(ChooserTest, OpeningOverASpectrumWithOkResetsThePeakListCounter) {
  s.spectrumLoaded = 1;
  s.peakListCounter = 7;
  ui.answers.push_back(Answer::Ok);
  form1::adatbe_Click(s);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(s.dialog.visible);
  EXPECT_EQ(s.peakListCounter, 0);
}

// A spectrum read from elsewhere (a name typed into the boxes) brings the
// chooser to its folder at the next opening; a folder chosen in the chooser
// afterwards ("Saját mappa") wins over it.
TEST_F(ChooserTest, OpeningFollowsASpectrumReadFromElsewhere) {
  makeSpm(tmp / "mérések", "minta.spm");
  fs::create_directories(tmp / "sajat");
  s.fileType = "spm";
  form1::setText1(s, (tmp / "mérések").string() + "/");
  form1::setText2(s, "minta.spm");
  EXPECT_TRUE(ui.messages.empty()) << ui.texts().front();
  EXPECT_EQ(s.channelCount, 8);
  EXPECT_EQ(s.chooser.folder, (tmp / "home").string());

  form1::adatbe_Click(s);
  EXPECT_EQ(s.chooser.folder, (tmp / "mérések").string());
  EXPECT_EQ(chooser::listFiles(s), std::vector<std::string>{});  // the pattern is still *.mca
  chooser::CancelButton_Click(s);

  writeFile(mappanev(), "/\n" + (tmp / "sajat").string() + "\n");
  form1::Command11_Click(s);
  form1::adatbe_Click(s);
  EXPECT_EQ(s.chooser.folder, (tmp / "sajat").string());
}

TEST_F(ChooserTest, FileListHoldsFilesOnly) {
  makeSpm(tmp / "d", "a.spm");
  fs::create_directories(tmp / "d" / "mappa.spm");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "d").string()));
  chooser::Combo1_Click(s, 0);  // *.spm
  EXPECT_EQ(chooser::listFiles(s), std::vector<std::string>{"a.spm"});
}

// ---- start-up, activation and the type list

TEST_F(ChooserTest, StartsWithTheMcaTypeAtTheHomeFolder) {
  EXPECT_EQ(s.chooser.pattern, "*.mca");
  EXPECT_EQ(s.chooser.comboIndex, 1);
  EXPECT_EQ(s.fileType, "mca");
  EXPECT_EQ(s.chooser.drive, "/");
  EXPECT_EQ(s.chooser.folder, (tmp / "home").string());
  EXPECT_FALSE(s.dialog.visible);
}

TEST_F(ChooserTest, ActivationShowsTheLanguagesLabelAndThePattern) {
  chooser::Form_Activate(s);
  EXPECT_EQ(s.dialog.caption("Text1"), "Keresett fájlok: *.mca");
  s.langIndex = 2;
  chooser::Form_Activate(s);
  EXPECT_EQ(s.dialog.caption("Text1"), "File extensions: *.mca");
}

TEST_F(ChooserTest, TypeChangeSetsPatternTypeAndBareLabel) {
  struct Row {
    int position;
    const char* pattern;
    const char* type;
  };
  for (const Row& r : {Row{0, "*.spm", "spm"}, Row{2, "*.xds", "xds"}, Row{1, "*.mca", "mca"}}) {
    chooser::Combo1_Click(s, r.position);
    EXPECT_EQ(s.chooser.pattern, r.pattern);
    EXPECT_EQ(s.chooser.comboIndex, r.position);
    EXPECT_EQ(s.fileType, r.type);
    EXPECT_EQ(s.dialog.caption("Text1"), std::string("Keresett fájlok: ") + r.type);
  }
}

TEST_F(ChooserTest, TypeChangeBeforeTheLanguageIsSetLeavesTheLabel) {
  s.langIndex = 0;
  s.dialog["Text1"].caption = "";
  chooser::Combo1_Click(s, 0);
  EXPECT_EQ(s.chooser.pattern, "*.spm");
  EXPECT_EQ(s.fileType, "spm");
  EXPECT_EQ(s.dialog.caption("Text1"), "");
}

TEST_F(ChooserTest, TypeChangeDropsASelectionTheNewPatternHides) {
  chooser::File1_Select(s, "minta.mca");
  chooser::Combo1_Click(s, 1);
  EXPECT_EQ(s.chooser.selectedFile, "minta.mca");
  chooser::Combo1_Click(s, 0);
  EXPECT_EQ(s.chooser.selectedFile, "");
}

TEST_F(ChooserTest, TypeChangeOutsideTheListIsIgnored) {
  chooser::Combo1_Click(s, 4);
  chooser::Combo1_Click(s, -1);
  EXPECT_EQ(s.chooser.pattern, "*.mca");
  EXPECT_EQ(s.fileType, "mca");
}

// ---- drive, folder and file list

TEST_F(ChooserTest, FolderChangeToAMissingFolderIsRefused) {
  const std::string before = s.chooser.folder;
  EXPECT_FALSE(chooser::Dir1_Change(s, (tmp / "nincs").string()));
  EXPECT_FALSE(chooser::Drive1_Change(s, (tmp / "nincs").string()));
  EXPECT_EQ(s.chooser.folder, before);
  EXPECT_EQ(s.chooser.drive, "/");
}

TEST_F(ChooserTest, FolderChangeDropsTheSelectionAndTrailingSeparators) {
  fs::create_directories(tmp / "a" / "b");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "a").string()));
  chooser::File1_Select(s, "x.mca");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "a" / "b").string() + "/"));
  EXPECT_EQ(s.chooser.folder, (tmp / "a" / "b").string());
  EXPECT_EQ(s.chooser.selectedFile, "");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "a" / "b" / "..").string()));
  EXPECT_EQ(s.chooser.folder, (tmp / "a").string());
}

TEST_F(ChooserTest, DriveChangeKeepsAFolderLyingOnIt) {
  fs::create_directories(tmp / "d");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "d").string()));
  ASSERT_TRUE(chooser::Drive1_Change(s, "/"));
  EXPECT_EQ(s.chooser.drive, "/");
  EXPECT_EQ(s.chooser.folder, (tmp / "d").string());
}

TEST_F(ChooserTest, FileListFollowsThePatternWithoutCaseAndSorted) {
  fs::create_directories(tmp / "data" / "sub.mca");
  for (const char* n : {"b.mca", "A.MCA", "c.spm", "notes.txt", "a2.Mca", "mca"})
    writeFile(tmp / "data" / n, "x");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "data").string()));
  EXPECT_EQ(chooser::listFiles(s), (std::vector<std::string>{"A.MCA", "a2.Mca", "b.mca"}));
  chooser::Combo1_Click(s, 0);
  EXPECT_EQ(chooser::listFiles(s), (std::vector<std::string>{"c.spm"}));
  s.chooser.pattern = "*.ana";
  EXPECT_TRUE(chooser::listFiles(s).empty());
  s.chooser.folder = (tmp / "nincs").string();
  EXPECT_TRUE(chooser::listFiles(s).empty());
}

// ---- "OK"

TEST_F(ChooserTest, OkPutsTheFolderWithOneSeparatorIntoText1) {
  struct Row {
    const char* folder;
    const char* text1;
  };
  for (const Row& r : {Row{"/", "/"}, Row{"/data", "/data/"}, Row{"/data/gamma", "/data/gamma/"}}) {
    s.chooser.folder = r.folder;
    s.chooser.selectedFile = "minta.mca";
    s.dialog.visible = true;
    chooser::OKButton_Click(s);
    EXPECT_EQ(s.form1.caption("Text1"), r.text1) << r.folder;
    // No such file to read, and no spectrum on show: the name box names none.
    EXPECT_EQ(s.form1.caption("Text2"), "");
    EXPECT_FALSE(s.dialog.visible);
    EXPECT_FALSE(s.dialog.enabled);
  }
}

TEST_F(ChooserTest, OkEmptiesTheStoredResultsFirst) {
  fillResults(3);
  s.chooser.folder = "/";
  s.chooser.selectedFile = "nincs_ilyen.mca";
  chooser::OKButton_Click(s);
  EXPECT_EQ(s.resultCount, 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(s.fitResults[k][1], 0.0f);
    EXPECT_EQ(s.fitResults[k][9], 0.0f);
    EXPECT_EQ(s.fitResults[k][10], static_cast<float>(k * 100 + 10));  // sigma in keV stays
  }
}

TEST_F(ChooserTest, OkReadsTheChosenSpectrum) {
  makeSpm(tmp / "data", "minta.spm");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "data").string()));
  chooser::Combo1_Click(s, 0);
  chooser::File1_Select(s, "minta.spm");
  chooser::OKButton_Click(s);
  EXPECT_EQ(s.form1.caption("Text1"), (tmp / "data").string() + "/");
  EXPECT_EQ(s.form1.caption("Text2"), "minta.spm");
  EXPECT_EQ(s.channelCount, 8);
  EXPECT_EQ(s.spectrumCounts[4], 30);
  EXPECT_EQ(s.spectrumLoaded, 1);
}

TEST_F(ChooserTest, OkOnAFileOfTheSameNameInAnotherFolderReadsItToo) {
  makeSpm(tmp / "one", "minta.spm");
  fs::create_directories(tmp / "two");
  writeFile(tmp / "two" / "minta.spm", "3\n5\n6\n7\n");
  chooser::Combo1_Click(s, 0);
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "one").string()));
  chooser::File1_Select(s, "minta.spm");
  chooser::OKButton_Click(s);
  ASSERT_EQ(s.channelCount, 8);
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "two").string()));
  chooser::File1_Select(s, "minta.spm");
  chooser::OKButton_Click(s);
  EXPECT_EQ(s.form1.caption("Text1"), (tmp / "two").string() + "/");
  EXPECT_EQ(s.channelCount, 3);
  EXPECT_EQ(s.spectrumCounts[3], 7);
}

TEST_F(ChooserTest, OkSwitchesTheCalibrationMenusByType) {
  s.chooser.folder = "/";
  auto confirm = [&](int position) {
    chooser::Combo1_Click(s, position);
    chooser::File1_Select(s, std::string("minta.") + s.fileType);
    chooser::OKButton_Click(s);
  };
  confirm(2);
  EXPECT_FALSE(s.form1.at("enerfit").enabled);
  EXPECT_FALSE(s.form1.at("cster").enabled);
  for (int position : {1, 0}) {
    confirm(2);
    confirm(position);
    EXPECT_TRUE(s.form1.at("enerfit").enabled) << position;
    EXPECT_TRUE(s.form1.at("cster").enabled) << position;
  }
}

TEST_F(ChooserTest, OkOnAJobFileSetsTheJobAndStartsItAfterHiding) {
  s.chooser.pattern = "*.ana";
  s.chooser.folder = "/data";
  s.chooser.selectedFile = "meres.ana";
  s.dialog.visible = true;
  s.form1["Text1"].caption = "/spektrum/";
  s.form1["Text2"].caption = "regi.mca";
  fillResults(2);
  int calls = 0;
  bool hiddenWhenCalled = false;
  s.analizis = [&](Session& js) {
    ++calls;
    hiddenWhenCalled = !js.dialog.visible;
    EXPECT_EQ(js.jobFolder, "/data/");
    EXPECT_EQ(js.jobFileName, "meres.ana");
  };
  chooser::OKButton_Click(s);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(hiddenWhenCalled);
  EXPECT_EQ(s.form1.caption("Label8"), "meres.ana");
  EXPECT_EQ(s.form1.caption("Text1"), "/spektrum/");
  EXPECT_EQ(s.form1.caption("Text2"), "regi.mca");
  EXPECT_EQ(s.resultCount, 0);
  EXPECT_EQ(s.fileType, "mca");  // a job choice leaves the type alone
  EXPECT_EQ(s.chooser.pattern, "*.ana");
}

TEST_F(ChooserTest, OkOnAJobInTheRootAndWithoutARunnerIsQuiet) {
  s.chooser.pattern = "*.ana";
  s.chooser.folder = "/";
  s.chooser.selectedFile = "a.ana";
  chooser::OKButton_Click(s);
  EXPECT_EQ(s.jobFolder, "/");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ChooserTest, OkWithoutASelectionSaysSoAndKeepsEverything) {
  for (const char* pattern : {"*.mca", "*.ana"}) {
    s.chooser.pattern = pattern;
    s.chooser.selectedFile = "";
    s.dialog.visible = true;
    fillResults(2);
    s.form1["Text2"].caption = "regi.mca";
    s.form1["enerfit"].enabled = false;
    int calls = 0;
    s.analizis = [&](Session&) { ++calls; };
    ui.messages.clear();
    chooser::OKButton_Click(s);
    ASSERT_EQ(ui.messages.size(), 1u) << pattern;
    EXPECT_EQ(ui.messages[0].text, "Nincs kiválasztott fájl");
    EXPECT_TRUE(s.dialog.visible);
    EXPECT_EQ(s.resultCount, 2);
    EXPECT_EQ(s.fitResults[1][1], 101.0f);
    EXPECT_EQ(s.form1.caption("Text2"), "regi.mca");
    EXPECT_FALSE(s.form1.at("enerfit").enabled);
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(ChooserTest, OkWithAnotherPatternOnlyEmptiesHidesAndSwitchesMenus) {
  s.chooser.pattern = "*.txt";
  s.chooser.selectedFile = "";
  s.dialog.visible = true;
  s.form1["Text2"].caption = "regi.mca";
  s.form1["enerfit"].enabled = false;
  fillResults(1);
  chooser::OKButton_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(s.dialog.visible);
  EXPECT_EQ(s.resultCount, 0);
  EXPECT_EQ(s.form1.caption("Text2"), "regi.mca");
  EXPECT_TRUE(s.form1.at("enerfit").enabled);
}

TEST_F(ChooserTest, CancelOnlyHides) {
  s.chooser.folder = "/data";
  s.chooser.selectedFile = "minta.xds";
  s.dialog.visible = true;
  s.form1["Text1"].caption = "/spektrum/";
  s.form1["Text2"].caption = "regi.mca";
  s.form1["cster"].enabled = false;
  fillResults(2);
  chooser::CancelButton_Click(s);
  EXPECT_FALSE(s.dialog.visible);
  EXPECT_FALSE(s.dialog.enabled);
  EXPECT_EQ(s.resultCount, 2);
  EXPECT_EQ(s.fitResults[2][1], 201.0f);
  EXPECT_EQ(s.form1.caption("Text1"), "/spektrum/");
  EXPECT_EQ(s.form1.caption("Text2"), "regi.mca");
  EXPECT_FALSE(s.form1.at("cster").enabled);
  EXPECT_EQ(s.chooser.selectedFile, "minta.xds");
  EXPECT_TRUE(ui.messages.empty());
}

// "file beolvasás" right after "Ana-File": the chooser lists spectra of its
// type again, and its "OK" reads the spectrum instead of running the job.
// A type left behind by a job's spectra does not decide how it is read.
TEST_F(ChooserTest, SpectrumEntryAfterTheJobEntryChoosesASpectrum) {
  makeSpm(tmp / "data", "minta.spm");
  writeFile(tmp / "data" / "meres.ana", "vonal, 1, 609.3, 0.01, 0.46\n");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "data").string()));
  chooser::Combo1_Click(s, 0);
  int jobs = 0;
  s.analizis = [&](Session&) { ++jobs; };

  form1::fileanal_Click(s);
  ASSERT_EQ(chooser::listFiles(s), std::vector<std::string>{"meres.ana"});
  chooser::File1_Select(s, "meres.ana");
  chooser::OKButton_Click(s);
  ASSERT_EQ(jobs, 1);
  s.fileType = "mca";  // as a job's last Amptek spectrum leaves it

  form1::adatbe_Click(s);
  EXPECT_EQ(s.chooser.pattern, "*.spm");
  EXPECT_EQ(s.chooser.selectedFile, "") << "the job file is no spectrum";
  EXPECT_EQ(chooser::listFiles(s), std::vector<std::string>{"minta.spm"});
  chooser::File1_Select(s, "minta.spm");
  chooser::OKButton_Click(s);
  EXPECT_EQ(jobs, 1) << "the job ran again";
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  EXPECT_EQ(s.form1.caption("Text2"), "minta.spm");
  EXPECT_EQ(s.channelCount, 8);
  EXPECT_EQ(s.fileType, "spm");

  // And the job entry still lists job files afterwards.
  form1::fileanal_Click(s);
  EXPECT_EQ(s.chooser.pattern, "*.ana");
}

// ---- desktop

TEST_F(ChooserTest, DesktopButtonGoesToTheDesktop) {
  fs::create_directories(tmp / "home" / "Desktop");
  chooser::Command1_Click(s);
  EXPECT_EQ(s.chooser.folder, (tmp / "home" / "Desktop").string());
  EXPECT_EQ(s.chooser.drive, "/");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ChooserTest, DesktopButtonWithoutADesktopSaysSoAndStays) {
  fs::create_directories(tmp / "data");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "data").string()));
  chooser::Command1_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Az asztal mappája nem található");
  EXPECT_EQ(s.chooser.folder, (tmp / "data").string());
}

// ---- the own folder: "mappanev.txt"

TEST_F(ChooserTest, StoringAndReturningToTheOwnFolder) {
  fs::create_directories(tmp / "sajat");
  fs::create_directories(tmp / "mas");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "sajat").string()));
  chooser::Command3_Click(s);
  EXPECT_EQ(slurp(mappanev()), "/\n" + (tmp / "sajat").string() + "\n");
  EXPECT_EQ(s.dialog.caption("Label1"), "");

  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "mas").string()));
  chooser::Command2_Click(s);
  EXPECT_EQ(s.chooser.folder, (tmp / "sajat").string());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ChooserTest, StoringOverwritesTheEarlierFolder) {
  fs::create_directories(tmp / "uj");
  writeFile(mappanev(), "/\n/regi/mappa\nharmadik sor\n");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "uj").string()));
  chooser::Command3_Click(s);
  EXPECT_EQ(slurp(mappanev()), "/\n" + (tmp / "uj").string() + "\n");
}

// A folder whose name holds a comma is stored in quotes and comes back whole.
TEST_F(ChooserTest, StoredFolderWithACommaComesBackWhole) {
  fs::create_directories(tmp / "a,b");
  fs::create_directories(tmp / "a");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "a,b").string()));
  chooser::Command3_Click(s);
  EXPECT_EQ(slurp(mappanev()), "/\n\"" + (tmp / "a,b").string() + "\"\n");
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "home").string()));
  chooser::Command2_Click(s);
  EXPECT_EQ(s.chooser.folder, (tmp / "a,b").string());
}

// A write that fails (a full disk) keeps the own folder stored before, and
// leaves no half-written file beside it.
TEST_F(ChooserTest, FailedStoringKeepsTheEarlierFolder) {
  fs::create_directories(tmp / "uj" / "nagyon_hosszu_mappanev_ami_nem_fer_el");
  const std::string before = "/\n" + (tmp / "home").string() + "\n";
  writeFile(mappanev(), before);
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "uj" / "nagyon_hosszu_mappanev_ami_nem_fer_el").string()));
  {
    const spk::test::FileSizeLimit limit(8);
    chooser::Command3_Click(s);
  }
  EXPECT_EQ(s.dialog.caption("Label1"), "Nincs meg a mappanev.txt");
  EXPECT_EQ(slurp(mappanev()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "prog"), fs::directory_iterator()), 1);
}

TEST_F(ChooserTest, OwnFolderFileFieldsFollowTheCommaConvention) {
  fs::create_directories(tmp / "elso");
  fs::create_directories(tmp / "a,b");
  struct Row {
    std::string content;
    fs::path expected;
  };
  const std::vector<Row> rows = {
      {"/\n" + (tmp / "elso").string() + ",masodik\n", tmp / "elso"},
      {"\"/\"\r\n\"" + (tmp / "a,b").string() + "\"\r\n", tmp / "a,b"},
      {"c:\n  " + (tmp / "elso").string(), tmp / "elso"},  // a drive letter means nothing here
  };
  for (const Row& r : rows) {
    s.chooser.folder = "/";
    writeFile(mappanev(), r.content);
    chooser::Command2_Click(s);
    EXPECT_EQ(s.chooser.folder, r.expected.string()) << r.content;
    EXPECT_EQ(s.chooser.drive, "/");
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ChooserTest, OwnFolderFileMissingOrShortGivesTheLongMessage) {
  const std::string before = s.chooser.folder;
  for (const char* content : {static_cast<const char*>(nullptr), "", "/\n"}) {
    fs::remove(mappanev());
    if (content) writeFile(mappanev(), content);
    ui.messages.clear();
    chooser::Command2_Click(s);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kOwnFolderHelp);
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
    EXPECT_EQ(ui.messages[0].title, "");
    EXPECT_EQ(s.chooser.folder, before);
  }
}

TEST_F(ChooserTest, OwnFolderThatIsGoneIsPassedOverSilently) {
  const std::string before = s.chooser.folder;
  writeFile(mappanev(), "/\n" + (tmp / "nincs").string() + "\n");
  chooser::Command2_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.chooser.folder, before);
  writeFile(mappanev(), (tmp / "nincs").string() + "\n" + (tmp / "home").string() + "\n");
  chooser::Command2_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.chooser.folder, before);
}

TEST_F(ChooserTest, StoringWhereNothingCanBeWrittenSaysSoInLabel1) {
  // The program's folder cannot take the file: once because the name is taken
  // by a folder, once because the program's folder is not there.
  fs::create_directories(tmp / "prog" / "mappanev.txt");
  chooser::Command3_Click(s);
  EXPECT_EQ(s.dialog.caption("Label1"), "Nincs meg a mappanev.txt");
  s.dialog["Label1"].caption = "";
  spk::platform::setProgramFolder((tmp / "nincs").string());
  chooser::Command3_Click(s);
  EXPECT_EQ(s.dialog.caption("Label1"), "Nincs meg a mappanev.txt");
  EXPECT_FALSE(fs::exists(tmp / "nincs"));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ChooserTest, StoringIntoAReadOnlyProgramFolderSaysSoInLabel1) {
  fs::permissions(tmp / "prog", fs::perms::owner_read | fs::perms::owner_exec);
  {
    std::ofstream probe(tmp / "prog" / "probe");
    if (probe) GTEST_SKIP() << "this user writes into read-only folders";
  }
  chooser::Command3_Click(s);
  EXPECT_EQ(s.dialog.caption("Label1"), "Nincs meg a mappanev.txt");
}

// ---- "Saját mappa" in the main window

TEST_F(ChooserTest, OwnFolderButtonPresetsTheHiddenChooserAndTurnsLightOrange) {
  fs::create_directories(tmp / "sajat");
  writeFile(mappanev(), "/\n" + (tmp / "sajat").string() + "\n");
  EXPECT_FALSE(s.form1.at("Command11").backColour.has_value());
  form1::Command11_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.chooser.folder, (tmp / "sajat").string());
  EXPECT_FALSE(s.dialog.visible);
  ASSERT_TRUE(s.form1.at("Command11").backColour.has_value());
  EXPECT_EQ(*s.form1.at("Command11").backColour, 0xFFE0C0u);

  // The next "file beolvasás" opens there.
  form1::adatbe_Click(s);
  EXPECT_TRUE(s.dialog.visible);
  EXPECT_EQ(s.chooser.folder, (tmp / "sajat").string());

  // The colour stays even when the folder is gone later.
  fs::remove(tmp / "sajat");
  form1::Command11_Click(s);
  EXPECT_EQ(*s.form1.at("Command11").backColour, 0xFFE0C0u);
}

TEST_F(ChooserTest, OwnFolderButtonOnAMissingFolderSaysSo) {
  const std::string before = s.chooser.folder;
  writeFile(mappanev(), "/\n" + (tmp / "nincs").string() + "\n");
  form1::Command11_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "A mappanev.txt-ben megadott mappa nem létezik");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(s.chooser.folder, before);
  EXPECT_FALSE(s.form1.at("Command11").backColour.has_value());
}

TEST_F(ChooserTest, OwnFolderButtonWithoutTheFileGivesTheLongMessage) {
  form1::Command11_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, kOwnFolderHelp);
  EXPECT_FALSE(s.form1.at("Command11").backColour.has_value());
}

}  // namespace
