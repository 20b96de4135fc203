#include "core/report/report_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "core/report/report_page.h"

namespace spk {

namespace {

constexpr const char* kFilesOpen = "<!-- spektrum-files\n";
constexpr double kRelativeMargin = 1e-12;

std::string encodeName(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c == '%' || c == '-' || c == '<' || c == '>' || c < 0x20 || c == 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

ReportFile fileOf(const char* kind, const FileProvenance& f) {
  return ReportFile{kind, f.name, f.read, f.sha256, f.size};
}

bool agree(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (a == b) return true;
  return std::fabs(a - b) <= kRelativeMargin * std::max(std::fabs(a), std::fabs(b));
}

std::string describe(const ReportFile* f) {
  if (!f) return "none";
  if (!f->read) return "not readable";
  return f->sha256 + " (" + std::to_string(f->size) + " bytes)";
}

}  // namespace

std::string decodeFileName(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string fullPrecision(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::vector<ReportFile> reportFiles(const Provenance& p) {
  std::vector<ReportFile> out;
  out.push_back(fileOf("job", p.job));
  for (const FileProvenance& f : p.spectra) out.push_back(fileOf("spectrum", f));
  for (const FileProvenance& f : p.efficiencyFiles) out.push_back(fileOf("efficiency", f));
  return out;
}

std::string filesBlock(const Provenance& p) {
  std::string out = kFilesOpen;
  for (const ReportFile& f : reportFiles(p)) {
    out += f.kind + " " + (f.read ? f.sha256 : "-") + " " + (f.read ? std::to_string(f.size) : "-") +
           " " + encodeName(f.name) + "\n";
  }
  return out + "-->\n";
}

bool readFilesBlock(const std::string& html, std::vector<ReportFile>& out) {
  ReportHead head = readReportHead(wholePage(html));
  out = std::move(head.files);
  return head.hasFiles;
}

CheckOutcome compareWithReport(const ReportNumbers& reported, const ReportNumbers& recomputed,
                               const std::vector<ReportFile>& reportedFiles,
                               const std::vector<ReportFile>& nowFiles) {
  CheckOutcome o;
  // A key may come more than once (two nuclides whose names reduce to one
  // key, "Ra-226" and "Ra 226"): the n-th of a key is compared with the n-th.
  std::map<std::string, std::vector<double>> now;
  for (const auto& [key, value] : recomputed) now[key].push_back(value);
  std::map<std::string, std::size_t> used;
  for (const auto& [key, value] : reported) {
    ++o.numbers;
    const std::size_t n = used[key]++;
    const auto it = now.find(key);
    if (it == now.end() || n >= it->second.size()) {
      o.differences.push_back(key + ": reported " + fullPrecision(value) + ", recomputed none");
    } else if (!agree(value, it->second[n])) {
      o.differences.push_back(key + ": reported " + fullPrecision(value) + ", recomputed " +
                              fullPrecision(it->second[n]));
    }
  }
  // A number the run gives now that the report never had is a difference too.
  std::map<std::string, std::size_t> given;
  for (const auto& [key, value] : recomputed) {
    const std::size_t n = given[key]++;
    const auto it = used.find(key);
    if (it == used.end() || n >= it->second)
      o.differences.push_back(key + ": reported none, recomputed " + fullPrecision(value));
  }

  // The job file is one, whatever path it was given by this time; the
  // spectra are known by the names the job gives them.
  auto find = [](const std::vector<ReportFile>& v, const ReportFile& f) -> const ReportFile* {
    for (const ReportFile& g : v)
      if (g.kind == f.kind && (f.kind == "job" || g.name == f.name)) return &g;
    return nullptr;
  };
  for (const ReportFile& f : reportedFiles) {
    ++o.files;
    const ReportFile* g = find(nowFiles, f);
    const bool same = g && f.read && g->read && f.sha256 == g->sha256 && f.size == g->size;
    if (!same)
      o.differences.push_back("file " + f.name + ": reported " + describe(&f) + ", now " +
                              describe(g));
  }
  for (const ReportFile& g : nowFiles)
    if (!find(reportedFiles, g))
      o.differences.push_back("file " + g.name + ": reported none, now " + describe(&g));
  return o;
}

}  // namespace spk
