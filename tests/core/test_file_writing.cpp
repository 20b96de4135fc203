// Writing files of the outside world: only at their own path (a symbolic link
// there is refused, its target untouched), only over a regular file (a FIFO
// or a device is refused at once, never waited on), keeping an existing
// file's mode and giving a new one the umask's; one file by any name; and the
// lock that keeps two writers of one folder's result files apart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "core/session/files.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileWriting : public ::testing::Test {
 protected:
  FileWriting() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_file_writing_" + std::to_string(rd()));
    fs::create_directories(dir);
  }
  ~FileWriting() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  static mode_t modeOf(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  fs::path dir;
};

// The umask of the process for the life of one of these.
class Umask {
 public:
  explicit Umask(mode_t m) : old_(::umask(m)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// Both ways of writing, each given the path and the text.
struct Writer {
  const char* name;
  std::function<bool(const std::string&, const std::string&, std::string*)> write;
};
const Writer kWriters[] = {
    {"replace", [](const std::string& p, const std::string& t,
                   std::string* why) { return spk::replaceFile(p, t, why); }},
    {"append", [](const std::string& p, const std::string& t,
                  std::string* why) { return spk::appendRecord(p, t, why); }},
};

TEST_F(FileWriting, WhatIsNotARegularFileAtThePathIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* why;
  };
  const Case cases[] = {
      {"link to a file", [this](const fs::path& p) { fs::create_symlink(dir / "target", p); },
       "szimbolikus link, nem közönséges fájl"},
      {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/full", p); },
       "szimbolikus link, nem közönséges fájl"},
      {"dangling link", [this](const fs::path& p) { fs::create_symlink(dir / "nothing", p); },
       "szimbolikus link, nem közönséges fájl"},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "nem közönséges fájl"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "ez egy mappa, nem fájl"},
  };
  for (const Writer& w : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.what);
      write("target", "someone else's file\n");
      const std::string out = path("out");
      c.make(out);
      std::string why;
      EXPECT_FALSE(w.write(out, "new text\n", &why));
      EXPECT_EQ(why, c.why);
      EXPECT_EQ(slurp(dir / "target"), "someone else's file\n");
      EXPECT_FALSE(fs::exists(dir / "nothing"));
      // Nothing else was left in the folder, and what stood there still does.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(out)));
      fs::remove_all(out);
    }
  }
}

TEST_F(FileWriting, AnExistingFileKeepsItsModeANewOneTakesTheUmasks) {
  const Umask mask(077);
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    struct Case {
      const char* what;
      bool existing;
      mode_t before, after;
    };
    for (const Case& c : {Case{"private file", true, 0600, 0600},
                          Case{"shared file", true, 0664, 0664},
                          Case{"new file under umask 077", false, 0, 0600}}) {
      SCOPED_TRACE(c.what);
      const std::string out = path("out");
      fs::remove(out);
      if (c.existing) {
        write("out", "old\n");
        ASSERT_EQ(::chmod(out.c_str(), c.before), 0);
      }
      std::string why;
      ASSERT_TRUE(w.write(out, "new\n", &why)) << why;
      EXPECT_EQ(modeOf(out), c.after);
      EXPECT_NE(slurp(out).find("new\n"), std::string::npos);
    }
  }
}

TEST_F(FileWriting, SameFileByAnyName) {
  write("a", "x");
  write("b", "x");
  fs::create_hard_link(dir / "a", dir / "hard");
  fs::create_symlink(dir / "a", dir / "soft");
  fs::create_directory(dir / "sub");
  struct Case {
    std::string x, y;
    bool same;
  };
  const Case cases[] = {
      {path("a"), path("a"), true},
      {path("a"), path("sub/../a"), true},
      {path("a"), path("hard"), true},
      {path("soft"), path("a"), true},
      {path("a"), path("b"), false},
      {path("a"), path("missing"), false},
      {path("missing"), path("missing"), false},
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(spk::sameFile(c.x, c.y), c.same) << c.x << " / " << c.y;
}

TEST_F(FileWriting, OneHolderOfAFolderLockAtATime) {
  fs::create_directory(dir / "sub");
  spk::FolderLock first, second;
  EXPECT_EQ(first.take(dir.string() + "/", false), spk::FolderLock::Outcome::Taken);
  // Another name of the same folder is the same folder.
  EXPECT_EQ(second.take(path("sub/.."), false), spk::FolderLock::Outcome::Busy);
  spk::FolderLock other;
  EXPECT_EQ(other.take(path("sub"), false), spk::FolderLock::Outcome::Taken);
  first.release();
  EXPECT_EQ(second.take(dir.string(), false), spk::FolderLock::Outcome::Taken);
  // A folder that is not there locks nothing; its files say why they fail.
  spk::FolderLock missing;
  EXPECT_EQ(missing.take(path("nowhere"), false), spk::FolderLock::Outcome::Taken);
}

}  // namespace
