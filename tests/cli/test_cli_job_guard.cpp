// spektrum-cli analyse and the drift guard: a job whose second spectrum moved
// says so in one message line per flag and still ends with status 0. --check:
// a report reproduced by an untouched job, not after a spectrum changed, the
// job's result files untouched either way; reports that cannot be checked;
// a page changed where a person reads it (each kind of change in a table), a
// job with two nuclides of one key, and a report larger than any file read whole.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/natural_spectrum.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;
using spk::test::naturalMca;
using spk::test::naturalSpectrum;

class CliJobGuard : public ::testing::Test {
 protected:
  CliJobGuard() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_cli_guard_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir / "job");
  }
  ~CliJobGuard() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The two-spectrum job with the second spectrum shifted by `shift` channels.
  fs::path makeJob(double shift, int mode) {
    write("first.mca", naturalMca(naturalSpectrum(0)));
    write("second.mca", naturalMca(naturalSpectrum(shift)));
    write("drift.ana", spk::test::naturalJob(mode));
    return dir / "job" / "drift.ana";
  }
  CliRun run(const std::string& args) { return spk::test::runCli("analyse " + args, dir / "io"); }

 public:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / "job" / name, std::ios::binary) << text;
  }
  fs::path dir;
};

const std::string kDrift = "message: kalibráció elcsúszása: ";

// The drift lines of stderr; every line there must be a message line.
std::vector<std::string> driftLines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);) {
    EXPECT_EQ(l.rfind("message: ", 0), 0u) << l;
    if (l.rfind(kDrift, 0) == 0) out.push_back(l);
  }
  return out;
}

TEST_F(CliJobGuard, DriftIsSaidOnStderrAndTheStatusStaysZero) {
  struct Case {
    double shift;
    // 0: the job file's calibration without a width function (the job's own
    // line fit refuses its window and says so; the guard still measures);
    // 3: every spectrum calibrated again by its lines.
    int mode;
    std::size_t flags;
  };
  for (const Case c : {Case{2.0, 0, 4}, Case{0.1, 0, 0}, Case{2.0, 3, 4}, Case{0.1, 3, 0}}) {
    SCOPED_TRACE("shift " + std::to_string(c.shift) + ", mode " + std::to_string(c.mode));
    const fs::path job = makeJob(c.shift, c.mode);
    const CliRun r = run("--quiet \"" + job.string() + "\"");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = driftLines(r.err);
    EXPECT_EQ(lines.size(), c.flags) << r.err;
    for (const std::string& l : lines) {
      EXPECT_EQ(l.rfind(kDrift + "second.mca, ", 0), 0u) << l;
      EXPECT_NE(l.find("first.mca"), std::string::npos) << l;
    }
  }
}

struct Stamp {
  std::string text;
  fs::file_time_type time;
};
Stamp stampOf(const fs::path& p) { return {spk::test::slurp(p), fs::last_write_time(p)}; }

TEST_F(CliJobGuard, CheckReproducesAnUntouchedJobAndNamesWhatChanged) {
  const fs::path job = makeJob(0.0, 3);
  const fs::path report = dir / "report.html";
  const CliRun made = run("--quiet \"" + job.string() + "\" --report \"" + report.string() + "\"");
  ASSERT_EQ(made.status, 0) << made.err;
  const fs::path folder = job.parent_path();
  const Stamp fitres = stampOf(folder / "fitres.txt"), fresExc = stampOf(folder / "fres_exc.txt");
  ASSERT_FALSE(fitres.text.empty());
  auto untouched = [&] {
    EXPECT_EQ(stampOf(folder / "fitres.txt").text, fitres.text);
    EXPECT_EQ(stampOf(folder / "fitres.txt").time, fitres.time);
    EXPECT_EQ(stampOf(folder / "fres_exc.txt").text, fresExc.text);
    EXPECT_EQ(stampOf(folder / "fres_exc.txt").time, fresExc.time);
  };
  const std::string check = "--quiet \"" + job.string() + "\" --check \"" + report.string() + "\"";

  const CliRun same = run(check);
  EXPECT_EQ(same.status, 0) << same.err;
  const std::string head = "reproduced: all ";
  ASSERT_EQ(same.out.rfind(head, 0), 0u) << same.out;
  // Every number of the report's block was compared: the count is the block's.
  const std::string html = spk::test::slurp(report);
  const std::size_t from = html.find("<!-- spektrum-numbers\n"), to = html.find("-->", from);
  ASSERT_NE(from, std::string::npos);
  std::size_t count = 0;
  for (std::size_t at = html.find(" = ", from); at < to; at = html.find(" = ", at + 1)) ++count;
  EXPECT_GT(count, 20u);
  EXPECT_EQ(same.out, head + std::to_string(count) + " numbers and 3 files of " + report.string() + "\n");
  untouched();

  // The second spectrum gains counts under its 1460.8 keV line.
  std::vector<double> changed = naturalSpectrum(0.0);
  const int c = static_cast<int>(1460.8 / spk::test::kNaturalKeVPerChannel);
  for (int ch = c - 3; ch <= c + 3; ++ch) changed[static_cast<std::size_t>(ch - 1)] += 40;
  write("second.mca", naturalMca(changed));
  const CliRun differs = run(check);
  EXPECT_EQ(differs.status, 2) << differs.err;
  std::istringstream lines(differs.out);
  int fileLines = 0, secondSpectrum = 0, firstSpectrum = 0;
  for (std::string l; std::getline(lines, l);) {
    ASSERT_EQ(l.rfind("differs: ", 0), 0u) << l;
    if (l.rfind("differs: file ", 0) == 0) {
      ++fileLines;
      EXPECT_EQ(l.rfind("differs: file second.mca: reported ", 0), 0u) << l;
    }
    if (l.rfind("differs: s2.", 0) == 0) ++secondSpectrum;
    if (l.rfind("differs: s1.", 0) == 0) ++firstSpectrum;
  }
  EXPECT_EQ(fileLines, 1);
  EXPECT_GT(secondSpectrum, 0);
  EXPECT_EQ(firstSpectrum, 0) << differs.out;
  EXPECT_NE(differs.out.find("differs: s2.l1.netArea: reported "), std::string::npos) << differs.out;
  untouched();
}

// A job of two lines with two nuclides whose names reduce to the same key.
fs::path makeNuclideJob(CliJobGuard& t) {
  t.write("first.mca", naturalMca(naturalSpectrum(0)));
  t.write("second.mca", naturalMca(naturalSpectrum(0.3)));
  t.write("nuclides.ana",
          "two nuclides of one key\n\n\nvonal, 2, 0, 4000, 1460.8, 0.01, 0.107, 609.3, 0.02, "
          "0.45\nkalabc, 0.75, 0, 0\nnuklid, Ra-226, 1, 2\nnuklid, Ra 226, 1, 1\n"
          "bizonytalansag, 0.05, 0.01, 0.001, 0\nter, first.mca, 3, 3600, 500\n"
          "ter, second.mca, 3, 3600, 500\n");
  return t.dir / "job" / "nuclides.ana";
}

// The first text after `after` that follows `open` and starts with a digit
// (hex: or a hexadecimal digit): its position and its first word.
struct Cell {
  std::size_t at = std::string::npos;
  std::string word;
};
Cell numberCell(const std::string& html, const std::string& after, const std::string& open,
               bool hex = false) {
  std::size_t at = html.find(after);
  while (at != std::string::npos) {
    at = html.find(open, at + 1);
    if (at == std::string::npos) break;
    const std::size_t from = at + open.size();
    const unsigned char c = from < html.size() ? static_cast<unsigned char>(html[from]) : 0;
    if (hex ? std::isxdigit(c) : std::isdigit(c)) {
      const std::size_t end = html.find_first_of(" <", from);
      return {from, html.substr(from, end - from)};
    }
  }
  return {};
}

// A digit or hex digit changed into another.
char other(char c) { return c == '9' ? '8' : c == 'f' ? 'e' : static_cast<char>(c + 1); }

TEST_F(CliJobGuard, CheckComparesThePageAPersonReads) {
  const fs::path job = makeNuclideJob(*this);
  const fs::path report = dir / "report.html";
  const CliRun made = run("--quiet \"" + job.string() + "\" --report \"" + report.string() + "\"");
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string html = spk::test::slurp(report);
  ASSERT_NE(html.find("Ra 226"), std::string::npos);

  // The untouched report of two nuclides of one key is reproduced.
  const CliRun same = run("--quiet \"" + job.string() + "\" --check \"" + report.string() + "\"");
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_EQ(same.out.rfind("reproduced: all ", 0), 0u) << same.out;

  struct Case {
    std::string what;
    std::string page;  // the report as changed
    std::string reported, recomputed;  // the first tokens that differ
    std::string where;                 // part of the place named
  };
  std::vector<Case> cases;
  auto changeWord = [&](const std::string& what, const Cell& c, const std::string& where) {
    ASSERT_NE(c.at, std::string::npos) << what;
    std::string page = html;
    page[c.at] = other(page[c.at]);
    cases.push_back({what, page, page.substr(c.at, c.word.size()), c.word, where});
  };
  changeWord("a figure of the summary",
             numberCell(html, "<table id=\"summary\">", "<td>"), "row \"first.mca\"");
  changeWord("a nuclide's concentration", numberCell(html, "<table id=\"building\">", "<td>"),
             "in \"Nuclides and building-material indices\"");
  changeWord("a line's activity in its section",
             numberCell(html, "<td class=\"name\">Activity (Bq/kg)</td>", "<span>"),
             "row \"Activity (Bq/kg)\"");
  changeWord("a spectrum's digest in the provenance",
             numberCell(html, "<table id=\"provenance-files\"", "<td class=\"name hash\">", true),
             "column \"SHA-256\"");
  changeWord("the job file's digest", numberCell(html, "<td>Job file content</td>", "SHA-256 ", true),
             "row \"Job file content\"");
  {
    // A result turned into "< detection limit".
    const Cell c = numberCell(html, "<table id=\"summary\">", "<td>");
    ASSERT_NE(c.at, std::string::npos);
    std::string page = html;
    page.replace(c.at, html.find("</td>", c.at) - c.at, "&lt; detection limit");
    cases.push_back({"a result below its limit", page, "<", c.word, "in \"Summary"});
  }
  {
    // A style that hides the summary.
    const std::size_t at = html.find("</style>\n") + 9;
    std::string page = html;
    page.insert(at, "<style>#summary { display: none; }</style>\n");
    cases.push_back({"a hiding style", page, "<style>", "</head>", ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.page, html);
    const fs::path changed = dir / "changed.html";
    std::ofstream(changed, std::ios::binary) << c.page;
    const CliRun r = run("--quiet \"" + job.string() + "\" --check \"" + changed.string() + "\"");
    EXPECT_EQ(r.status, 2) << r.err;
    // The hidden numbers and files are intact: the page alone differs.
    const std::string head = "differs: page: ";
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    EXPECT_NE(r.out.find("reported \"" + c.reported + "\", recomputed \"" + c.recomputed + "\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(c.where), std::string::npos) << r.out;
  }
}

// A report larger than any file read whole (its tail a comment over a hole
// of the file) is still read to its end and reproduced.
TEST_F(CliJobGuard, CheckReadsAReportOfAnySize) {
  const fs::path job = makeJob(0.0, 3);
  const fs::path report = dir / "report.html";
  ASSERT_EQ(run("--quiet \"" + job.string() + "\" --report \"" + report.string() + "\"").status, 0);
  std::ofstream(report, std::ios::binary | std::ios::app) << "<!-- ";
  fs::resize_file(report, fs::file_size(report) + (std::uintmax_t{300} << 20));
  std::ofstream(report, std::ios::binary | std::ios::app) << " -->\n";
  const CliRun r = run("--quiet \"" + job.string() + "\" --check \"" + report.string() + "\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("reproduced: all ", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(CliJobGuard, ReportsThatCannotBeCheckedAndUsageErrors) {
  const fs::path job = makeJob(0.0, 3);
  const std::string j = "\"" + job.string() + "\"";
  std::ofstream((dir / "plain.html").string()) << "<html><body>no numbers</body></html>\n";
  struct Case {
    std::string args;
    int status;
    std::string err;  // the start of stderr
  };
  const std::string missing = (dir / "none.html").string(), plain = (dir / "plain.html").string();
  const Case cases[] = {
      {j + " --check \"" + missing + "\"", 2,
       "message: a jelentés nem olvasható: " + missing + ": nincs ilyen fájl\n"},
      {j + " --check \"" + dir.string() + "\"", 2,
       "message: a jelentés nem olvasható: " + dir.string() + ": "},
      {j + " --check \"" + plain + "\"", 2,
       "message: a jelentésben nincsenek ellenőrizhető számok: " + plain + "\n"},
      {j + " --check \"\"", 1, "spektrum-cli analyse: --check needs a report file name\n"},
      {j + " --check a.html --report b.html", 1,
       "spektrum-cli analyse: --check and --report cannot be given together\n"},
      {j + " " + j + " --check a.html", 1, "spektrum-cli analyse: --check takes one job file\n"},
      {j + " --check a.html --alpha 0.01", 1,
       "spektrum-cli analyse: --alpha and --beta need --report\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun r = run("--quiet " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    // Nothing ran: no result files were made.
    EXPECT_FALSE(fs::exists(job.parent_path() / "fitres.txt"));
  }
}

}  // namespace
