// Where "mappanev.txt" is kept: beside the program when its folder can be
// written (a portable copy), else in the user's configuration folder.
//
// A read-only program folder needs a user whom the permissions bind: as root
// (the CI runs so) the checks run in a child process that becomes "nobody".
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/io/chooser.h"
#include "core/io/own_folder_file.h"
#include "core/session/platform.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/files.h"

namespace fs = std::filesystem;
using spk::Session;
using spk::test::FakeUi;
namespace chooser = spk::chooser;
namespace form1 = spk::form1;

namespace {

using spk::test::writeFile;
using spk::test::slurp;

constexpr int kSkip = 77;

class OwnFolderFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "spk_ownfolder_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    tmp = tmpl;
    // Open to every user: the read-only case runs as another one.
    fs::permissions(tmp, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    for (const char* d : {"prog", "user", "sajat", "mas"}) fs::create_directory(tmp / d);
    spk::platform::setProgramFolder((tmp / "prog").string());
    spk::platform::setConfigFolder(config().string());
  }
  void TearDown() override {
    spk::platform::setProgramFolder("");
    spk::platform::setConfigFolder("");
    std::error_code ec;
    fs::permissions(tmp / "prog", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(tmp, ec);
  }

  // Not there yet: storing creates it.
  fs::path config() const { return tmp / "user" / "config" / "spektrum"; }
  fs::path beside() const { return tmp / "prog" / "mappanev.txt"; }
  fs::path inConfig() const { return config() / "mappanev.txt"; }
  std::string line(const char* folder) const { return "/\n" + (tmp / folder).string() + "\n"; }

  // Makes the program's folder read-only and runs `body` as a user it binds:
  // this user when not root, else "nobody" in a child process. `body` returns
  // 0 when all went as expected, else the number of the step that did not.
  // The checks on files are left to the caller, after the child has ended.
  void asUserOfAReadOnlyProgramFolder(const std::function<int()>& body) {
    fs::permissions(tmp / "prog", fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    const passwd* nobody = nullptr;
    if (geteuid() == 0) {
      nobody = getpwnam("nobody");
      if (!nobody) GTEST_SKIP() << "running as root and there is no user 'nobody' to drop to";
      // The user's own folders belong to the user.
      ASSERT_EQ(chown((tmp / "user").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      ASSERT_EQ(chown((tmp / "sajat").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (nobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                     setuid(nobody->pw_uid) != 0))
        _exit(kSkip);
      // A user who can write anyway (a capability, a file system that ignores
      // modes) cannot show this case.
      if (spk::platform::folderWritable((tmp / "prog").string())) _exit(kSkip);
      _exit(body());
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end normally";
    if (WEXITSTATUS(status) == kSkip)
      GTEST_SKIP() << "this user writes into a read-only folder; nothing to show";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step that went wrong in the child";
  }

  fs::path tmp;
};

TEST_F(OwnFolderFileTest, AWritableProgramFolderKeepsTheFileBesideTheProgram) {
  // A portable copy behaves as it always did, whatever the user's folder holds.
  fs::create_directories(config());
  writeFile(inConfig(), line("mas"));
  FakeUi ui;
  Session s(&ui);
  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "sajat").string()));
  chooser::Command3_Click(s);
  EXPECT_EQ(s.dialog.caption("Label1"), "");
  EXPECT_EQ(slurp(beside()), line("sajat"));
  EXPECT_EQ(slurp(inConfig()), line("mas"));

  ASSERT_TRUE(chooser::Dir1_Change(s, (tmp / "mas").string()));
  chooser::Command2_Click(s);
  EXPECT_EQ(s.chooser.folder, (tmp / "sajat").string());

  // Without the file beside the program the user's copy is not consulted.
  fs::remove(beside());
  form1::Command11_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.rfind("A mappanev.txt fájlban lehet megadni", 0), 0u);
}

TEST_F(OwnFolderFileTest, AReadOnlyProgramFolderKeepsTheFileInTheUsersConfigurationFolder) {
  const fs::path t = tmp;
  asUserOfAReadOnlyProgramFolder([t] {
    FakeUi ui;
    Session s(&ui);
    if (!chooser::Dir1_Change(s, (t / "sajat").string())) return 1;
    chooser::Command3_Click(s);  // creates the configuration folder
    if (s.dialog.caption("Label1") != "") return 2;
    if (!chooser::Dir1_Change(s, (t / "mas").string())) return 3;
    chooser::Command2_Click(s);
    if (s.chooser.folder != (t / "sajat").string()) return 4;
    form1::Command11_Click(s);
    if (!ui.messages.empty() || !s.form1.at("Command11").backColour) return 5;
    return 0;
  });
  if (IsSkipped()) return;
  EXPECT_FALSE(fs::exists(beside()));
  EXPECT_EQ(slurp(inConfig()), line("sajat"));
}

TEST_F(OwnFolderFileTest, APresetBesideAReadOnlyProgramIsReadUntilTheUserStoresAFolder) {
  writeFile(beside(), line("mas"));
  const fs::path t = tmp;
  asUserOfAReadOnlyProgramFolder([t] {
    FakeUi ui;
    Session s(&ui);
    chooser::Command2_Click(s);  // the preset
    if (s.chooser.folder != (t / "mas").string()) return 1;
    if (!chooser::Dir1_Change(s, (t / "sajat").string())) return 2;
    chooser::Command3_Click(s);
    if (s.dialog.caption("Label1") != "") return 3;
    if (!chooser::Dir1_Change(s, (t / "mas").string())) return 4;
    chooser::Command2_Click(s);  // what the user stored, not the preset
    if (s.chooser.folder != (t / "sajat").string()) return 5;
    return ui.messages.empty() ? 0 : 6;
  });
  if (IsSkipped()) return;
  EXPECT_EQ(slurp(beside()), line("mas"));
  EXPECT_EQ(slurp(inConfig()), line("sajat"));
}

TEST_F(OwnFolderFileTest, WithoutAConfigurationFolderAReadOnlyProgramFolderRefusesToStore) {
  spk::platform::setConfigFolder("");
  const fs::path t = tmp;
  asUserOfAReadOnlyProgramFolder([t] {
    FakeUi ui;
    Session s(&ui);
    if (!chooser::Dir1_Change(s, (t / "sajat").string())) return 1;
    chooser::Command3_Click(s);
    return s.dialog.caption("Label1") == "Nincs meg a mappanev.txt" ? 0 : 2;
  });
  if (IsSkipped()) return;
  EXPECT_FALSE(fs::exists(beside()));
  EXPECT_FALSE(fs::exists(config()));
}

}  // namespace
