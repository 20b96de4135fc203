// A file handed to the program at start opens as if chosen in the file
// chooser, with the type its extension names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/io/chooser.h"
#include "core/io/open_file.h"
#include "core/session/session.h"
#include "support/fake_ui.h"

namespace fs = std::filesystem;
using spk::Session;
using spk::test::FakeUi;

namespace {

class OpenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "spk_open_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    tmp = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
  // A copy of a test spectrum under another name.
  fs::path copy(const char* from, const std::string& to) {
    fs::copy_file(fs::path(SPEKTRUM_TEST_DATA) / "import" / from, tmp / to);
    return tmp / to;
  }

  fs::path tmp;
  FakeUi ui;
  Session s{&ui};
};

TEST_F(OpenFileTest, TheExtensionChoosesTheTypeAsTheChooserWould) {
  struct Row {
    const char* from;
    const char* name;
    const char* type;
    const char* pattern;
  };
  const std::vector<Row> rows = {
      {"small.spm", "a.spm", "spm", "*.spm"},
      {"small.xds", "b.xds", "xds", "*.xds"},
      {"small_1024.mca", "c.mca", "mca", "*.mca"},
      {"small.spm", "D.SPM", "spm", "*.spm"},
  };
  for (const Row& r : rows) {
    const fs::path file = copy(r.from, r.name);
    spk::form1::openFile(s, file.string());
    EXPECT_TRUE(ui.messages.empty()) << r.name << ": " << ui.texts().front();
    EXPECT_EQ(s.spectrumLoaded, 1) << r.name;
    EXPECT_GT(s.channelCount, 0) << r.name;
    EXPECT_EQ(s.fileType, r.type) << r.name;
    EXPECT_EQ(s.chooser.pattern, r.pattern) << r.name;
    EXPECT_EQ(s.form1.at("Text1").caption, tmp.string() + "/") << r.name;
    EXPECT_EQ(s.form1.at("Text2").caption, r.name) << r.name;
    // "Ecal" and "Cézium" follow the type, as after "OK" in the chooser.
    EXPECT_EQ(s.form1.at("enerfit").enabled, std::string(r.type) != "xds") << r.name;
    s.spectrumLoaded = 0;
  }
}

TEST_F(OpenFileTest, AnAmptekFileOfAnotherNameIsKnownByItsFirstLine) {
  spk::form1::openFile(s, copy("small_1024.mca", "c.mca").string());
  const auto channels = s.channelCount;
  const auto counts = s.spectrumCounts;
  s.spectrumLoaded = 0;
  s.channelCount = 0;
  spk::form1::openFile(s, copy("small_1024.mca", "spectrum.dat").string());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.spectrumLoaded, 1);
  EXPECT_EQ(s.channelCount, channels);
  EXPECT_TRUE(s.spectrumCounts == counts);
  EXPECT_EQ(s.fileType, "mca");
  EXPECT_EQ(s.form1.at("Text2").caption, "spectrum.dat");
}

TEST_F(OpenFileTest, AJobFileIsConfirmedAsAJob) {
  const fs::path file = tmp / "munka.ana";
  { std::ofstream(file) << "x\n"; }
  int runs = 0;
  s.analizis = [&](Session& session) {
    ++runs;
    EXPECT_EQ(session.jobFolder, tmp.string() + "/");
    EXPECT_EQ(session.jobFileName, "munka.ana");
  };
  spk::form1::openFile(s, file.string());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(s.form1.at("Label8").caption, "munka.ana");
  EXPECT_EQ(s.spectrumLoaded, 0);
}

TEST_F(OpenFileTest, AFileThatIsNotThereSaysSoAndReadsNothing) {
  for (const std::string name : {"nincs.spm", "nincs.dat"}) {
    ui.messages.clear();
    spk::form1::openFile(s, (tmp / name).string());
    ASSERT_EQ(ui.messages.size(), 1u) << name;
    EXPECT_NE(ui.messages[0].text.find("nincs"), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(s.spectrumLoaded, 0);
  }
  // A folder that is not there either.
  ui.messages.clear();
  spk::form1::openFile(s, (tmp / "nincs" / "a.mca").string());
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(s.spectrumLoaded, 0);
}

}  // namespace
