#include "core/report/report_page.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

namespace spk {

namespace {

constexpr std::string_view kNumbersOpen = "<!-- spektrum-numbers";
constexpr std::string_view kFilesOpen = "<!-- spektrum-files";
constexpr std::string_view kProvenanceTable = "<table class=\"meta\" id=\"provenance\">";
constexpr std::string_view kHtmlLang = "<html lang=\"";
constexpr std::string_view kRowOpen = "<tr><td>", kCellBreak = "</td><td>",
                           kRowClose = "</td></tr>";
// No line of the head the program writes comes near this (a path of 4096
// bytes written with escapes); a longer one is not kept.
constexpr std::size_t kMaxHeadLine = std::size_t{1} << 16;
// Tokens of the pages are compared in pieces of at most this many bytes, so a
// page without a break (a hostile one) is never held whole.
constexpr std::size_t kTokenPiece = std::size_t{1} << 16;
// Context shown in a difference: enough words to find the place.
constexpr std::size_t kMaxContext = 100;
constexpr std::size_t kMaxShown = 80;

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The entities the page's writer uses; anything else stays as written.
std::string decodeEntities(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      for (const auto& [name, c] : kEntities) {
        if (s.substr(i, name.size()) == name) {
          out += c;
          i += name.size();
          done = true;
          break;
        }
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// The numbers block's line "key = value", as readReportNumbers always took it.
void numberLine(std::string_view line, ReportNumbers& out) {
  const std::size_t eq = line.find(" = ");
  if (eq == std::string_view::npos) return;
  const std::string_view value = line.substr(eq + 3);
  double v = 0;
  const auto got = std::from_chars(value.data(), value.data() + value.size(), v);
  if (got.ec != std::errc{}) return;
  out.emplace_back(std::string(line.substr(0, eq)), v);
}

// The files block's line "kind digest size name".
void fileLine(std::string_view line, std::vector<ReportFile>& out) {
  // kind, digest and size are single words; the name is the rest.
  const std::size_t a = line.find(' ');
  const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
  const std::size_t c = b == std::string_view::npos ? b : line.find(' ', b + 1);
  if (c == std::string_view::npos) return;
  ReportFile f;
  f.kind = std::string(line.substr(0, a));
  const std::string_view digest = line.substr(a + 1, b - a - 1), size = line.substr(b + 1, c - b - 1);
  f.name = decodeFileName(std::string(line.substr(c + 1)));
  f.read = digest != "-";
  if (f.read) {
    f.sha256 = std::string(digest);
    const auto r = std::from_chars(size.data(), size.data() + size.size(), f.size);
    if (r.ec != std::errc{} || r.ptr != size.data() + size.size()) return;
  }
  out.push_back(std::move(f));
}

// The head of a page, line by line.
class HeadReader {
 public:
  // One line without its '\n': `kept` its first bytes, `cut` when the line
  // was longer, `closesLater` when a "-->" lies beyond the kept part.
  void line(std::string_view kept, bool cut, bool closesLater) {
    if (in_ == In::Numbers || in_ == In::Files) {
      const std::size_t close = kept.find("-->");
      if (close != std::string_view::npos || !cut) {
        const std::string_view entry = kept.substr(0, close);
        if (in_ == In::Numbers) numberLine(entry, head.numbers);
        else fileLine(entry, head.files);
      }
      if (close != std::string_view::npos || closesLater) in_ = after_;
      return;
    }
    if (cut) {
      row_.clear();
      rowLabel_.clear();
      return;
    }
    if (!rowLabel_.empty()) {
      row_ += '\n';
      row_ += kept;
      continueRow();
      return;
    }
    if (!head.hasNumbers && endsWith(kept, kNumbersOpen)) {
      head.hasNumbers = true;
      after_ = in_;
      in_ = In::Numbers;
    } else if (!head.hasFiles && endsWith(kept, kFilesOpen)) {
      head.hasFiles = true;
      after_ = in_;
      in_ = In::Files;
    } else if (in_ == In::Page && !provenanceSeen_ && kept == kProvenanceTable) {
      provenanceSeen_ = true;
      in_ = In::Provenance;
    } else if (in_ == In::Provenance && kept == "</table>") {
      in_ = In::Page;
    } else if (kept.substr(0, kRowOpen.size()) == kRowOpen) {
      startRow(kept.substr(kRowOpen.size()));
    } else if (in_ == In::Page && !languageSeen_ && kept.substr(0, kHtmlLang.size()) == kHtmlLang) {
      languageSeen_ = true;
      const std::string_view rest = kept.substr(kHtmlLang.size());
      head.language = reportLanguageOfCode(std::string(rest.substr(0, rest.find('"'))));
    }
  }
  bool done() const {
    return provenanceSeen_ && in_ == In::Page && rowLabel_.empty() && head.hasNumbers &&
           head.hasFiles;
  }

  ReportHead head;

 private:
  enum class In { Page, Numbers, Files, Provenance };

  // A row "<tr><td>LABEL</td><td>VALUE</td></tr>" that the check takes as
  // stated; VALUE may run over lines (a file name with a line break).
  void startRow(std::string_view rest) {
    const std::size_t brk = rest.find(kCellBreak);
    if (brk == std::string_view::npos) return;
    // A Hungarian page's labels are read as their English, which the
    // rebuilt report carries.
    const std::string label = reportEnglishOf(std::string(rest.substr(0, brk)));
    if (in_ == In::Page) {
      if (provenanceSeen_ || head.hasJobPath || label != "Job file") return;
    } else {
      const auto& labels = statedRowLabels();
      if (std::find(labels.begin(), labels.end(), label) == labels.end()) return;
      for (const auto& s : head.stated)
        if (s.first == label) return;
    }
    rowLabel_ = label;
    row_ = std::string(rest.substr(brk + kCellBreak.size()));
    continueRow();
  }
  void continueRow() {
    if (endsWith(row_, kRowClose)) {
      std::string value = decodeEntities(std::string_view(row_).substr(0, row_.size() - kRowClose.size()));
      if (in_ == In::Page) {
        head.hasJobPath = true;
        head.jobPath = std::move(value);
      } else {
        head.stated.emplace_back(rowLabel_, std::move(value));
      }
    } else if (row_.size() <= kMaxHeadLine) {
      return;  // the value goes on in the next line
    }
    row_.clear();
    rowLabel_.clear();
  }

  In in_ = In::Page, after_ = In::Page;
  bool provenanceSeen_ = false;
  bool languageSeen_ = false;
  std::string rowLabel_, row_;
};

bool htmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A page as a reader's browser parses it, as far as the comparison needs:
// tags and words of text, comments left out (with the browser's rules for
// where a comment ends, so nothing a browser shows can hide in one), and the
// place of each in the page's headings and tables.
class PageTokens {
 public:
  explicit PageTokens(const PageSource& source) : source_(source) {}

  // The next token, or a further piece of a long one; false at the end.
  bool next() {
    token_.clear();
    Kind kind = continues_;
    if (kind == Kind::None) {
      while (true) {
        while (pos_ < buf_.size() && htmlSpace(buf_[pos_])) ++pos_;
        if (pos_ == buf_.size()) {
          if (!more()) return false;
          continue;
        }
        if (buf_[pos_] == '<' && !rawText_ && startsComment()) {
          skipComment();
          continue;
        }
        break;
      }
      kind = buf_[pos_] == '<' ? Kind::Tag : Kind::Text;
    }
    const bool first = continues_ == Kind::None;
    continues_ = Kind::None;
    while (true) {
      if (pos_ == buf_.size() && !more()) break;
      const std::size_t room = kTokenPiece - token_.size();
      const std::size_t end = std::min(buf_.size(), pos_ + room);
      std::size_t stop = pos_;
      bool ended = false;
      if (kind == Kind::Tag) {
        const void* gt = std::memchr(buf_.data() + pos_, '>', end - pos_);
        stop = gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - buf_.data()) + 1 : end;
        ended = gt != nullptr;
      } else {
        while (stop < end && buf_[stop] != '<' && !htmlSpace(buf_[stop])) ++stop;
        ended = stop < end;
      }
      token_.append(buf_, pos_, stop - pos_);
      pos_ = stop;
      if (ended) break;
      if (token_.size() >= kTokenPiece) {
        continues_ = kind;
        break;
      }
    }
    kind_ = kind;
    if (first) note();
    return true;
  }

  const std::string& token() const { return token_; }
  bool isTag() const { return kind_ == Kind::Tag; }

  // The place of the current token: heading, table, row and column.
  std::string where() const {
    std::string w;
    auto add = [&w](const std::string& what, const std::string& text) {
      if (text.empty()) return;
      w += (w.empty() ? "" : ", ") + what + "\"" + shown(text, false) + "\"";
    };
    add("in ", heading_);
    if (column_ >= 0) {
      if (headers_.size() == 1) add("", headers_[0]);
      if (column_ > 0) add("row ", rowLabel_);
      if (column_ > 0 && headers_.size() > 1 && static_cast<std::size_t>(column_) < headers_.size())
        add("column ", headers_[static_cast<std::size_t>(column_)]);
    }
    return w;
  }

  // A token or context as a line of the report can show it: entities of
  // text decoded, control characters as '?', at most kMaxShown bytes from
  // `from` (cut on a character boundary).
  static std::string shown(const std::string& text, bool tag, std::size_t from = 0) {
    std::string t = tag ? text : decodeEntities(text);
    from = std::min(from, t.size());
    while (from > 0 && (static_cast<unsigned char>(t[from]) & 0xC0) == 0x80) --from;
    std::string out = from > 0 ? "…" : "";
    std::size_t end = std::min(t.size(), from + kMaxShown);
    while (end < t.size() && end > from && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80) --end;
    for (std::size_t i = from; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(t[i]);
      out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    if (end < t.size()) out += "…";
    return out;
  }

 private:
  enum class Kind { None, Tag, Text };

  // Reads the next piece; false at the end of the page.
  bool more() {
    if (ended_) return false;
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    const std::size_t before = buf_.size();
    while (buf_.size() == before) {
      if (!source_(buf_)) {
        ended_ = true;
        return false;
      }
    }
    return true;
  }
  bool have(std::size_t n) {
    while (buf_.size() - pos_ < n)
      if (!more()) return false;
    return true;
  }
  bool startsComment() {
    return have(4) && std::string_view(buf_).substr(pos_, 4) == "<!--";
  }
  // A comment ends at "-->" or "--!>"; "<!-->" and "<!--->" are empty ones.
  // One never closed runs to the end of the page.
  void skipComment() {
    pos_ += 4;
    if (have(1) && buf_[pos_] == '>') {
      ++pos_;
      return;
    }
    if (have(2) && std::string_view(buf_).substr(pos_, 2) == "->") {
      pos_ += 2;
      return;
    }
    while (true) {
      const std::size_t a = buf_.find("-->", pos_), b = buf_.find("--!>", pos_);
      const std::size_t close = std::min(a, b);
      if (close != std::string::npos) {
        pos_ = close + (close == a ? 3 : 4);
        return;
      }
      // Keep what could begin a closing mark.
      pos_ = std::max(pos_, buf_.size() >= 3 ? buf_.size() - 3 : 0);
      if (!more()) {
        pos_ = buf_.size();
        return;
      }
    }
  }

  static void append(std::string& to, const std::string& word) {
    if (to.size() >= kMaxContext) return;
    if (!to.empty()) to += ' ';
    to.append(word, 0, kMaxContext - std::min(kMaxContext, to.size()));
  }

  // Follows headings, tables, rows and cells.
  void note() {
    if (kind_ == Kind::Text) {
      if (inHeading_) append(heading_, token_);
      if (inCell_) append(cell_, token_);
      return;
    }
    const bool closing = token_.size() > 1 && token_[1] == '/';
    std::string name;
    for (std::size_t i = closing ? 2 : 1; i < token_.size() && name.size() < 10; ++i) {
      const char c = token_[i];
      if (!std::isalnum(static_cast<unsigned char>(c))) break;
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "style" || name == "title" || name == "script" || name == "textarea" ||
        name == "xmp" || name == "noscript" || name == "iframe" || name == "noembed" ||
        name == "noframes") {
      // Inside these a browser does not see comments.
      rawText_ = !closing;
    } else if (name == "h1" || name == "h2" || name == "h3") {
      if (!closing) heading_.clear();
      inHeading_ = !closing;
    } else if (name == "table") {
      headers_.clear();
      column_ = -1;
      rowLabel_.clear();
      inCell_ = false;
    } else if (name == "tr") {
      if (!closing) {
        column_ = -1;
        rowLabel_.clear();
      }
      inCell_ = false;
    } else if (name == "td" || name == "th") {
      if (!closing) {
        if (column_ < 1000) ++column_;
        cell_.clear();
        inCell_ = true;
      } else if (inCell_) {
        inCell_ = false;
        if (column_ == 0) rowLabel_ = cell_;
        if (name == "th" && column_ >= 0 && column_ < 64) {
          if (headers_.size() <= static_cast<std::size_t>(column_))
            headers_.resize(static_cast<std::size_t>(column_) + 1);
          headers_[static_cast<std::size_t>(column_)] = cell_;
        }
      }
    }
  }

  const PageSource& source_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  std::string token_;
  Kind kind_ = Kind::None, continues_ = Kind::None;
  bool rawText_ = false, inHeading_ = false, inCell_ = false;
  std::string heading_, cell_, rowLabel_;
  std::vector<std::string> headers_;
  int column_ = -1;
};

std::string quoted(const PageTokens& t, bool more, std::size_t from) {
  if (!more) return "the end of the page";
  return "\"" + PageTokens::shown(t.token(), t.isTag(), from) + "\"";
}

}  // namespace

const std::vector<std::string>& statedRowLabels() {
  static const std::vector<std::string> labels = {"Program", "Job file (as given)", "Job file",
                                                  "Report made (UTC)", "Computer"};
  return labels;
}

ReportHead readReportHead(const PageSource& page) {
  HeadReader reader;
  std::string piece, line, edge;
  bool cut = false, closesLater = false;
  auto take = [&](std::string_view seg) {
    if (!cut && line.size() + seg.size() <= kMaxHeadLine) {
      line += seg;
      return;
    }
    if (!cut) {
      const std::size_t room = kMaxHeadLine - line.size();
      line += seg.substr(0, room);
      cut = true;
      edge = line.size() >= 2 ? line.substr(line.size() - 2) : line;
      seg.remove_prefix(room);
    }
    // Beyond the kept part only a comment's end matters.
    const std::string joint = edge + std::string(seg.substr(0, 2));
    if (joint.find("-->") != std::string::npos || seg.find("-->") != std::string_view::npos)
      closesLater = true;
    edge = (edge + std::string(seg.substr(seg.size() >= 2 ? seg.size() - 2 : 0)));
    if (edge.size() > 2) edge.erase(0, edge.size() - 2);
  };
  auto finish = [&] {
    reader.line(line, cut, closesLater);
    line.clear();
    edge.clear();
    cut = closesLater = false;
  };
  bool open = false;  // a line has begun and not ended
  while (!reader.done()) {
    piece.clear();
    if (!page(piece)) break;
    std::size_t at = 0;
    while (at < piece.size() && !reader.done()) {
      const std::size_t nl = piece.find('\n', at);
      const std::size_t end = nl == std::string::npos ? piece.size() : nl;
      take(std::string_view(piece).substr(at, end - at));
      open = true;
      if (nl == std::string::npos) break;
      finish();
      open = false;
      at = nl + 1;
    }
  }
  if (open && !reader.done()) finish();
  return std::move(reader.head);
}

void takeStatedRows(JobReport& report, const ReportHead& head) {
  if (head.hasJobPath) report.jobPath = head.jobPath;
  for (ProvenanceRow& row : report.provenance)
    for (const auto& [label, value] : head.stated)
      if (label == row.label) {
        row.value = value;
        break;
      }
}

std::string firstPageDifference(const PageSource& reported, const PageSource& recomputed) {
  PageTokens a(reported), b(recomputed);
  while (true) {
    const bool moreA = a.next(), moreB = b.next();
    if (!moreA && !moreB) return {};
    if (moreA && moreB && a.token() == b.token() && a.isTag() == b.isTag()) continue;
    // Long tokens (a picture's path) are shown from a little before where
    // they part.
    std::size_t from = 0;
    if (moreA && moreB) {
      const std::string &x = a.token(), &y = b.token();
      std::size_t same = 0;
      while (same < x.size() && same < y.size() && x[same] == y[same]) ++same;
      if (same > 40) from = same - 20;
    }
    const std::string where = moreB ? b.where() : a.where();
    return (where.empty() ? std::string() : where + ": ") + "reported " + quoted(a, moreA, from) +
           ", recomputed " + quoted(b, moreB, from);
  }
}

PageSource wholePage(const std::string& html) {
  return [&html, given = false](std::string& out) mutable {
    if (given) return false;
    given = true;
    out += html;
    return true;
  };
}

}  // namespace spk
