// The report check's page reader and comparison on any bytes. The input's
// first byte chooses how the page is given (pieces of 1 to 128 bytes) and
// whether the rest is a page of its own or an edit of a real report page
// (offset, length, then the bytes put in their place). Checked:
// - the head and the comparison do not depend on how the pages are cut;
// - the comparison agrees with a plain reader of the whole page (comments
//   ended as a browser ends them, tags and words compared), so an edit that
//   changes what a person reads cannot pass, and one that changes nothing
//   cannot fail;
// - the numbers of the head compare with themselves as reproduced.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/report.h"
#include "core/report/report_check.h"
#include "core/report/report_page.h"

namespace {

spk::JobReport makeReport() {
  spk::JobReport r;
  r.jobPath = "/lab/jobs/soil & sand.ana";
  r.outcome = "completed";
  for (int s = 1; s <= 2; ++s) {
    spk::ReportSpectrum sp;
    sp.file = "sample_0" + std::to_string(s) + ".mca";
    sp.keyword = "ter";
    sp.liveTime = 3600;
    sp.massGrams = 500;
    for (int k = 1; k <= 2; ++k) {
      spk::ReportLine l;
      l.line = k;
      l.energy = k == 1 ? 609.3 : 1460.8;
      l.fitted = l.converged = true;
      l.channel = l.energy / 0.75;
      l.centroidUnc = 0.04 * s;
      l.fittedEnergy = l.energy + 0.1;
      l.sigmaKeV = 1.2;
      l.netArea = 7376.4 * s / k;
      l.netAreaUnc = 383.2;
      l.efficiency = 0.01;
      l.yield = 0.45;
      l.activity = 7376.4 * s / k;
      l.activityUnc = 383.2 / k;
      l.limits.valid = true;
      l.limits.value = l.activity;
      l.limits.decisionThreshold = 12.5;
      l.limits.detectionLimitExists = k == 1;
      l.limits.detectionLimit = 25.5;
      l.svg = "<svg viewBox=\"0 0 10 10\"><path d=\"M0 0L1 2L3 4\"/><text x=\"1\">" +
              std::to_string(k) + " keV</text></svg>";
      sp.lines.push_back(l);
    }
    r.spectra.push_back(sp);
  }
  r.columns = {{1, 609.3}, {2, 1460.8}};
  spk::Provenance p;
  p.version = "1.0";
  p.job = {"soil.ana", "/lab/jobs/soil & sand.ana", true, 479, std::string(64, 'a'), ""};
  p.spectra = {{"sample_01.mca", "", true, 100, std::string(64, 'b'), ""},
               {"sample_02.mca", "", false, 0, "", "nincs ilyen fájl"}};
  p.createdUtc = "2026-12-12T17:31:57Z";
  p.host = "lab";
  spk::attachProvenance(r, p);
  return r;
}

const spk::JobReport& report() {
  static const spk::JobReport r = makeReport();
  return r;
}
const std::string& reportPage() {
  static const std::string html = spk::reportHtml(report());
  return html;
}

spk::PageSource inPieces(const std::string& text, std::size_t size) {
  return [&text, size, at = std::size_t{0}](std::string& out) mutable {
    if (at >= text.size()) return false;
    const std::size_t n = std::min(size, text.size() - at);
    out.append(text, at, n);
    at += n;
    return true;
  };
}

// The plain reader: the whole page at once, its tags and words outside
// comments. Inside a title, style, script or textarea (and the like) a
// browser sees no comment.
std::vector<std::string> plainTokens(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  std::vector<std::string> out;
  bool raw = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (space(s[i])) {
      ++i;
    } else if (!raw && s.compare(i, 4, "<!--") == 0) {
      std::size_t j = i + 4;
      if (s.compare(j, 1, ">") == 0) {
        i = j + 1;
      } else if (s.compare(j, 2, "->") == 0) {
        i = j + 2;
      } else {
        const std::size_t a = s.find("-->", j), b = s.find("--!>", j);
        if (a == std::string_view::npos && b == std::string_view::npos) i = s.size();
        else if (a <= b) i = a + 3;
        else i = b + 4;
      }
    } else if (s[i] == '<') {
      const std::size_t gt = s.find('>', i);
      const std::size_t end = gt == std::string_view::npos ? s.size() : gt + 1;
      out.emplace_back("T" + std::string(s.substr(i, end - i)));
      // The element's name decides whether comments count inside it.
      std::string name;
      for (std::size_t k = i + 1 + (s.compare(i, 2, "</") == 0); k < end; ++k) {
        const char c = s[k];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) break;
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      }
      for (const char* r : {"style", "title", "script", "textarea", "xmp", "noscript", "iframe",
                            "noembed", "noframes"})
        if (name == r) raw = s.compare(i, 2, "</") != 0;
      i = end;
    } else {
      std::size_t j = i;
      while (j < s.size() && s[j] != '<' && !space(s[j])) ++j;
      out.emplace_back("W" + std::string(s.substr(i, j - i)));
      i = j;
    }
  }
  return out;
}

bool sameHead(const spk::ReportHead& a, const spk::ReportHead& b) {
  if (a.hasNumbers != b.hasNumbers || a.hasFiles != b.hasFiles || a.hasJobPath != b.hasJobPath ||
      a.jobPath != b.jobPath || a.stated != b.stated || a.numbers.size() != b.numbers.size() ||
      a.files.size() != b.files.size())
    return false;
  for (std::size_t i = 0; i < a.numbers.size(); ++i) {
    const double x = a.numbers[i].second, y = b.numbers[i].second;
    if (a.numbers[i].first != b.numbers[i].first || !(x == y || (std::isnan(x) && std::isnan(y))))
      return false;
  }
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].name != b.files[i].name || a.files[i].sha256 != b.files[i].sha256 ||
        a.files[i].size != b.files[i].size || a.files[i].read != b.files[i].read)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = (data[0] & 0x7f) + 1;
  std::string page;
  if (data[0] & 0x80) {
    // An edit of the real page: offset (2 bytes), length removed (1 byte),
    // then what goes in.
    if (size < 4) return 0;
    const std::string& html = reportPage();
    const std::size_t at = (std::size_t{data[1]} << 8 | data[2]) * html.size() / 65536;
    const std::size_t cut = std::min<std::size_t>(data[3], html.size() - at);
    page = html;
    page.replace(at, cut, reinterpret_cast<const char*>(data + 4), size - 4);
  } else {
    page.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }

  const spk::ReportHead whole = spk::readReportHead(spk::wholePage(page));
  if (!sameHead(whole, spk::readReportHead(inPieces(page, piece)))) std::abort();
  // The numbers read compare with themselves as reproduced, repeated keys
  // included. (Files are not: a file that could not be read is a difference
  // even against itself.)
  if (!spk::compareWithReport(whole.numbers, whole.numbers, {}, {}).reproduced()) std::abort();

  const std::string& html = reportPage();
  const std::string d = spk::firstPageDifference(spk::wholePage(page), spk::wholePage(html));
  if (d != spk::firstPageDifference(inPieces(page, piece), spk::reportHtmlPieces(report())))
    std::abort();
  if (d.find('\n') != std::string::npos) std::abort();
  if (d.empty() != (plainTokens(page) == plainTokens(html))) std::abort();
  return 0;
}
