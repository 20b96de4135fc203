// The command line's parser: what it refuses (unknown options, extra
// arguments, unknown commands) and --version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "spektrum_version.h"
#include "support/cli_run.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;

class CliArgs : public ::testing::Test {
 protected:
  CliRun run(const std::string& args) { return spk::test::runCli(args, dir / "run"); }
  spk::test::TempFolder folder{"spk_cli_args_"};
  const fs::path dir = folder.path();
};

const std::string kFile = "\"" + std::string(SPEKTRUM_TEST_DATA) + "/fit_peak.spm\"";

TEST_F(CliArgs, UnknownOptionsAndExtraArgumentsAreRefusedWithTheUsage) {
  const std::string svg = "\"" + (dir / "p.svg").string() + "\"";
  struct Case {
    std::string args, usage;
  } cases[] = {
      {"read " + kFile + " --mdoe 2", "usage: spektrum-cli read"},
      {"read " + kFile + " second.spm", "usage: spektrum-cli read"},
      {"read " + kFile + " -x", "usage: spektrum-cli read"},
      {"plot " + kFile + " --out " + svg + " --lo 1 --hi 9 --hi2 5", "usage: spektrum-cli plot"},
      {"plot " + kFile + " --out " + svg + " extra", "usage: spektrum-cli plot"},
      {"fit " + kFile + " --lo 240 --hi 262 --mdoe 2", "usage: spektrum-cli fit"},
      {"fit " + kFile + " --lo 240 --hi 262 262", "usage: spektrum-cli fit"},
      {"fti " + kFile, "usage: spektrum-cli COMMAND"},
      {"--mdoe read " + kFile, "usage: spektrum-cli "},
  };
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args << "\n" << r.out;
    EXPECT_NE(r.err.find(c.usage), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "p.svg"));
}

// After "--" a name starting with "-" is a file, wherever the command's own
// options stand: before the "--" or after it.
TEST_F(CliArgs, FileNamesStartingWithADashAfterTwoDashes) {
  // The names are given relative to the folder they are in.
  struct InFolder {
    explicit InFolder(const fs::path& p) : home(fs::current_path()) { fs::current_path(p); }
    ~InFolder() { fs::current_path(home); }
    fs::path home;
  };
  fs::copy_file(std::string(SPEKTRUM_TEST_DATA) + "/fit_peak.spm", dir / "-x.spm");
  const InFolder here(dir);
  const CliRun original = run("read -- -x.spm");
  ASSERT_EQ(original.status, 0) << original.err;
  struct Case {
    std::string args;
    int status;
    const char* written;  // the file the command writes, read back below
  };
  const Case cases[] = {
      {"convert -- -x.spm --to csv -a.csv", 0, "-a.csv"},
      {"convert --to=csv -- -x.spm -b.csv", 0, "-b.csv"},
      {"convert -- -x.spm --to=spm -c.spm --type spm", 0, "-c.spm"},
      {"plot -- -x.spm --out -p.svg --log", 0, "-p.svg"},
      {"fit --lo 240 -- -x.spm --hi 262", 0, nullptr},
      {"convert -- -x.spm --to csv -d.csv extra", 1, nullptr},
      {"read -x.spm", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.written) continue;
    ASSERT_TRUE(fs::exists(dir / c.written));
    if (std::string(c.written).ends_with(".svg")) continue;
    const CliRun back = run(std::string("read --type spm -- ") + c.written);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out.substr(back.out.find("\"counts\"")),
              original.out.substr(original.out.find("\"counts\"")));
  }
}

TEST_F(CliArgs, VersionComesFromTheBuild) {
  const CliRun r = run("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("spektrum-cli ") + SPEKTRUM_VERSION + "\n");
  EXPECT_FALSE(std::string(SPEKTRUM_VERSION).empty());
}

TEST_F(CliArgs, HelpOfTheProgramAndOfEachCommand) {
  for (const std::string cmd : {"--help", "-h", "help"}) {
    const CliRun r = run(cmd);
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_EQ(r.out.rfind("usage: spektrum-cli COMMAND", 0), 0u) << cmd << "\n" << r.out;
  }
  const CliRun none = run("");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err.rfind("usage: spektrum-cli COMMAND", 0), 0u) << none.err;
  for (const std::string cmd : {"read", "plot", "fit"}) {
    const CliRun r = run(cmd + " " + kFile + " -h");
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_EQ(r.out.rfind("usage: spektrum-cli " + cmd, 0), 0u) << r.out;
  }
}

// A plot range beyond the store is refused before anything is read or
// drawn (it once ran out of memory or spun on the conversion to integers).
TEST_F(CliArgs, PlotRangeOutsideTheStoreIsRefused) {
  const fs::path svg = dir / "p.svg";
  for (const std::string range :
       {"--lo 0 --hi 1e9", "--lo 0 --hi 1e12", "--lo -1e300 --hi 10", "--lo -1 --hi 10",
        "--lo 0 --hi 30002"}) {
    const CliRun r = run("plot " + kFile + " --out \"" + svg.string() + "\" " + range);
    EXPECT_EQ(r.status, 1) << range;
    EXPECT_NE(r.err.find("--lo and --hi must lie within 0..30001"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(svg)) << range;
  }
  const CliRun whole = run("plot " + kFile + " --out \"" + svg.string() + "\" --lo 0 --hi 30001");
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_NE(whole.out.find("\"xmax\": 30001"), std::string::npos) << whole.out;
}

// JSON is UTF-8: a file name with Latin-1 bytes is escaped, not copied.
TEST_F(CliArgs, NamesThatAreNotUtf8GiveValidJson) {
  const std::string name = "m\xe9r\xe9s_\xc3\xa1.svg";  // two Latin-1 bytes, one UTF-8 letter
  const CliRun r = run("plot " + kFile + " --out \"" + (dir / name).string() + "\"");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("m\\u00e9r\\u00e9s_\xc3\xa1.svg\""), std::string::npos) << r.out;
  for (unsigned char c : r.out) EXPECT_TRUE(c < 0x80 || c == 0xc3 || c == 0xa1) << int(c);
}

// A damaged count is shown by its first 60 letters, not whole.
TEST_F(CliArgs, ALongBadCountIsShortenedInItsMessage) {
  const fs::path file = dir / "hosszu.spm";
  std::ofstream(file, std::ios::binary) << "3\n1\n" << std::string(100000, 'x') << "\n3\n";
  const CliRun r = run("read \"" + file.string() + "\"");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "message: hibás spektrumfájl: " + file.string() +
                       ": 3. sor: a beütésszám nem szám: " + std::string(60, 'x') + "...\n");
}

}  // namespace
