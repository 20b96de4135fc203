// What spektrum-cli writes, and where it refuses to: never over a file the
// command reads (by any name), never through a symbolic link or into a FIFO
// or device (refused at once, never waited on), with the mode of the file it
// replaces or the umask's; two jobs of one folder one after the other, never
// interleaved; message lines that stay one line whatever a file is called.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/session/files.h"
#include "support/cli_run.h"
#include "support/natural_spectrum.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;
using spk::test::slurp;

const std::string kFitPeak = std::string(SPEKTRUM_TEST_DATA) + "/fit_peak.spm";

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A job of `count` spectra alternating between the two natural spectra, each
// calibrated by its lines (so every spectrum takes a while), of mass `mass`.
std::string longJob(int count, int mass) {
  std::string t = "long job\n\n\nvonal, 1, 0, 4000, 1460.8, 0.01, 0.107\n";
  for (int i = 0; i < count; ++i)
    t += std::string("ter, ") + (i % 2 ? "second.mca" : "first.mca") + ", 3, 3600, " +
         std::to_string(mass) + "\n";
  return t;
}

class CliOutputFiles : public ::testing::Test {
 protected:
  CliOutputFiles() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_cli_out_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir / "job");
    fs::copy_file(kFitPeak, dir / "in.spm");
    write("job/first.mca", spk::test::naturalMca(spk::test::naturalSpectrum(0)));
    write("job/second.mca", spk::test::naturalMca(spk::test::naturalSpectrum(0)));
    write("job/drift.ana", spk::test::naturalJob(3));
    // The runs of these tests record their history here, not in the user's folder.
    setenv("XDG_DATA_HOME", (dir / "xdg-data").c_str(), 1);
  }
  ~CliOutputFiles() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  // spektrum-cli ARGS, ended after a minute: a run that blocks (on a FIFO,
  // say) then gives status 124 instead of holding the test for ever.
  CliRun run(const std::string& args) {
    const fs::path io = dir / "io";
    fs::create_directories(io);
    const std::string cmd = "timeout -k 5 60 " + quoted(SPEKTRUM_CLI) + " " + args + " >" +
                            quoted((io / "out").string()) + " 2>" + quoted((io / "err").string());
    const int raw = std::system(cmd.c_str());
    CliRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(io / "out");
    r.err = slurp(io / "err");
    return r;
  }

  // The command line of each command that writes OUT (a path).
  struct Command {
    const char* name;
    std::function<std::string(const std::string& out)> args;
  };
  std::vector<Command> commands() const {
    const std::string in = quoted(path("in.spm")), job = quoted(path("job/drift.ana"));
    return {
        {"convert", [in](const std::string& o) { return "convert " + in + " --to csv " + quoted(o); }},
        {"plot", [in](const std::string& o) { return "plot " + in + " --out " + quoted(o); }},
        {"fit", [in](const std::string& o) {
           return "fit " + in + " --lo 240 --hi 262 --svg " + quoted(o);
         }},
        {"report", [job](const std::string& o) {
           return "analyse --quiet " + job + " --report " + quoted(o);
         }},
    };
  }

  fs::path dir;
};

// The umask of this process (and the runs it starts) while one lives.
class Umask {
 public:
  explicit Umask(mode_t m) : old_(::umask(m)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST_F(CliOutputFiles, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  fs::create_hard_link(dir / "in.spm", dir / "hard.spm");
  fs::create_symlink(dir / "in.spm", dir / "soft.spm");
  write("list.cs", "a peak list\n");
  const std::string in = quoted(path("in.spm")), job = quoted(path("job/drift.ana"));
  struct Case {
    const char* what;
    std::string args, input, why;
  };
  const std::string same = "ugyanaz a fájl, mint a parancs bemenete: ";
  const Case cases[] = {
      {"convert onto itself", "convert " + in + " --to csv " + in, "in.spm", same},
      {"convert onto a hard link", "convert " + in + " --to csv " + quoted(path("hard.spm")),
       "in.spm", same},
      {"convert onto a symbolic link", "convert " + in + " --to csv " + quoted(path("soft.spm")),
       "in.spm", same},
      {"plot onto its spectrum", "plot " + in + " --out " + in, "in.spm", same},
      {"plot onto its peak list",
       "plot " + in + " --calib 0.5,10,0 --peaklist " + quoted(path("list.cs")) + " --out " +
           quoted(path("list.cs")),
       "list.cs", same},
      {"fit picture onto its spectrum", "fit " + in + " --lo 240 --hi 262 --svg " + in, "in.spm",
       same},
      {"report onto the job file", "analyse --quiet " + job + " --report " + job, "job/drift.ana",
       same},
      {"report onto a spectrum the job reads",
       "analyse --quiet " + job + " --report " + quoted(path("job/second.mca")), "job/second.mca",
       same},
      {"report onto a result file of the job",
       "analyse --quiet " + job + " --report " + quoted(path("job/fres_exc.txt")),
       "job/first.mca", "ugyanaz a fájl, mint a feladat eredményfájlja: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = slurp(dir / c.input);
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(dir / c.input), before);
  }
  // The result file the refused report named is still the job's table.
  EXPECT_EQ(slurp(dir / "job" / "fres_exc.txt").rfind("fájlnév; ", 0), 0u);
  EXPECT_TRUE(fs::is_symlink(dir / "soft.spm"));
}

// A symbolic link, a FIFO or a device at an output path: each command refuses
// it at once and leaves it (and a link's target) as it was.
TEST_F(CliOutputFiles, LinksAndSpecialFilesAtAnOutputAreRefusedAtOnce) {
  struct Kind {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* why;
  };
  const fs::path target = dir / "target.txt";
  const Kind kinds[] = {
      {"link to a file", [&](const fs::path& p) { fs::create_symlink(target, p); },
       "szimbolikus link, nem közönséges fájl"},
      {"link to /dev/full", [](const fs::path& p) { fs::create_symlink("/dev/full", p); },
       "szimbolikus link, nem közönséges fájl"},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "nem közönséges fájl"},
  };
  std::vector<Command> all = commands();
  // The job's own result file, written by every run of the job.
  const std::string job = quoted(path("job/drift.ana"));
  all.push_back({"fitres.txt", [job](const std::string&) { return "analyse --quiet " + job; }});
  for (const Command& c : all) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(c.name) + ", " + k.what);
      std::ofstream(target) << "someone else's file\n";
      const fs::path out =
          std::string(c.name) == "fitres.txt" ? dir / "job" / "fitres.txt" : dir / "out";
      fs::remove(out);
      k.make(out);
      const CliRun r = run(c.args(out.string()));
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_NE(r.err.find(out.string() + ": " + k.why), std::string::npos) << r.err;
      EXPECT_EQ(slurp(target), "someone else's file\n");
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(out)));
      fs::remove(out);
    }
  }
}

TEST_F(CliOutputFiles, AReplacedFileKeepsItsModeANewOneFollowsTheUmask) {
  const Umask mask(077);
  std::vector<Command> all = commands();
  for (const Command& c : all) {
    for (const mode_t existing : {mode_t{0}, mode_t{0640}}) {
      SCOPED_TRACE(std::string(c.name) + (existing ? ", existing 0640" : ", new under umask 077"));
      const fs::path out = dir / "out";
      fs::remove(out);
      if (existing) {
        std::ofstream(out) << "old";
        ASSERT_EQ(::chmod(out.c_str(), existing), 0);
      }
      const CliRun r = run(c.args(out.string()));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(slurp(out), "old");
      EXPECT_EQ(modeOf(out), existing ? existing : mode_t{0600});
    }
  }
  // The result files: emptied in place, so they keep their mode too.
  const fs::path fitres = dir / "job" / "fitres.txt";
  std::ofstream(fitres) << "old";
  ASSERT_EQ(::chmod(fitres.c_str(), 0640), 0);
  EXPECT_EQ(run("analyse --quiet " + quoted(path("job/drift.ana"))).status, 0);
  EXPECT_EQ(modeOf(fitres), mode_t{0640});
  EXPECT_EQ(modeOf(dir / "job" / "fres_exc.txt"), mode_t{0600});
}

// Two jobs writing one folder: whichever runs second waits for the first, so
// the result files are wholly one job's, never rows of both.
TEST_F(CliOutputFiles, TwoJobsOfOneFolderNeverInterleave) {
  write("job/a.ana", longJob(600, 500));
  write("job/b.ana", longJob(600, 250));
  const std::string a = quoted(path("job/a.ana")), b = quoted(path("job/b.ana"));
  const fs::path fitres = dir / "job" / "fitres.txt", fresExc = dir / "job" / "fres_exc.txt";
  // What each job writes when it runs alone.
  ASSERT_EQ(run("analyse --quiet " + a).status, 0);
  const std::string fitresA = slurp(fitres), fresExcA = slurp(fresExc);
  ASSERT_EQ(run("analyse --quiet " + b).status, 0);
  const std::string fitresB = slurp(fitres), fresExcB = slurp(fresExc);
  ASSERT_NE(fitresA, fitresB);

  const std::string cli = quoted(SPEKTRUM_CLI);
  const std::string err = quoted(path("err"));
  struct Case {
    const char* what;
    std::string command;
  };
  const Case cases[] = {
      {"two processes", cli + " analyse --quiet " + a + " 2>" + err + ".a & " + cli +
                            " analyse --quiet " + b + " 2>" + err + ".b; s=$?; wait $!; exit $(($? + s))"},
      {"one process, two at a time", cli + " analyse --quiet --jobs 2 " + a + " " + b + " 2>" + err},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(fitres);
    const int raw = std::system(("sh -c '" + c.command + "'").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    const std::string got = slurp(fitres);
    // Not printed whole: it is thousands of rows.
    EXPECT_TRUE(got == fitresA || got == fitresB)
        << got.size() << " bytes, not one job's " << fitresA.size() << " or " << fitresB.size();
    EXPECT_TRUE(slurp(fresExc) == (got == fitresA ? fresExcA : fresExcB));
  }
}

// The other writer is held here: the job says it waits, touches nothing until
// the folder is free, then runs whole.
TEST_F(CliOutputFiles, AJobWaitsForTheJobWritingItsFolder) {
  const fs::path fitres = dir / "job" / "fitres.txt", err = dir / "wait.err";
  std::ofstream(fitres) << "the other job's rows\n";
  spk::FolderLock other;
  ASSERT_EQ(other.take((dir / "job").string(), false), spk::FolderLock::Outcome::Taken);
  const std::string command = quoted(SPEKTRUM_CLI) + " analyse --quiet " +
                              quoted(path("job/drift.ana")) + " 2>" + quoted(err.string());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string waiting = "message: az eredményfájlokat egy másik futó feladat írja: " +
                              fitres.string() + "; az ana-fájl megvárja: " +
                              path("job/drift.ana") + "\n";
  std::string said;
  for (int i = 0; i < 600 && said.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    said = slurp(err);
  }
  EXPECT_EQ(said, waiting);
  EXPECT_EQ(slurp(fitres), "the other job's rows\n");
  other.release();
  int raw = 0;
  ASSERT_EQ(::waitpid(child, &raw, 0), child);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  EXPECT_NE(slurp(fitres).find(path("job/second.mca") + "\n"), std::string::npos);
  EXPECT_EQ(slurp(err), waiting);
}

// A line break in a file name is written as \n: every message stays one line.
TEST_F(CliOutputFiles, AFileNameWithALineBreakStaysOnOneMessageLine) {
  const std::string broken = path("two\nlines.mca");
  const std::string shown = path("two\\nlines.mca");
  const CliRun read = run("read " + quoted(broken));
  EXPECT_EQ(read.status, 2);
  EXPECT_EQ(read.err, "message: a spektrumfájl nem olvasható: " + shown + ": nincs ilyen fájl\n");

  // Several jobs: each line starts with its job's name, escaped alike.
  const std::string job = path("job/drift.ana"), missing = path("x\ny.ana");
  const CliRun two = run("analyse --quiet --jobs 1 " + quoted(job) + " " + quoted(missing));
  EXPECT_EQ(two.status, 2);
  const std::string missingShown = path("x\\ny.ana");
  EXPECT_EQ(two.err, missingShown + ": message: az ana-fájl nem olvasható: " + missingShown +
                         ": nincs ilyen fájl\n");
}

}  // namespace
