#include "core/text/fields.h"

#include <algorithm>

#include "core/text/number_scan.h"

namespace spk {
namespace {
bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

FieldReader::FieldReader(std::string_view data) : data_(data) {}

// Steps over one line end (CRLF, LF or a lone CR) at pos.
static std::size_t skipLineEnd(std::string_view d, std::size_t pos) {
  if (pos < d.size() && d[pos] == '\r') ++pos;
  if (pos < d.size() && d[pos] == '\n') ++pos;
  return pos;
}

bool FieldReader::atEnd() const {
  for (std::size_t i = pos_; i < data_.size(); ++i)
    if (!isSpace(data_[i]) && !isLineEnd(data_[i])) return false;
  return true;
}

// Blank lines between fields are not fields of their own: a field starts at
// the first character that is neither a blank nor a line end.
static std::size_t skipToField(std::string_view d, std::size_t pos) {
  while (pos < d.size() && (isSpace(d[pos]) || isLineEnd(d[pos]))) ++pos;
  return pos;
}

// After a field: blanks, then one comma or one line end, are its terminator.
static std::size_t skipTerminator(std::string_view d, std::size_t pos) {
  while (pos < d.size() && isSpace(d[pos])) ++pos;
  if (pos < d.size() && d[pos] == ',') return pos + 1;
  if (pos < d.size() && isLineEnd(d[pos])) return skipLineEnd(d, pos);
  return pos;
}

std::string FieldReader::readText() {
  std::size_t p = skipToField(data_, pos_);
  std::string out;
  if (p < data_.size() && data_[p] == '"') {
    ++p;
    const std::size_t q = data_.find('"', p);
    std::size_t stop = q;
    if (q == std::string_view::npos) {
      // An unclosed quote runs to the end of its line.
      stop = p;
      while (stop < data_.size() && !isLineEnd(data_[stop])) ++stop;
      out.assign(data_.substr(p, stop - p));
      pos_ = skipLineEnd(data_, stop);
      return out;
    }
    out.assign(data_.substr(p, q - p));
    // Anything between the closing quote and the delimiter is dropped.
    p = q + 1;
    while (p < data_.size() && data_[p] != ',' && !isLineEnd(data_[p])) ++p;
    pos_ = skipTerminator(data_, p);
    return out;
  }
  std::size_t e = p;
  while (e < data_.size() && data_[e] != ',' && !isLineEnd(data_[e])) ++e;
  std::size_t t = e;
  while (t > p && isSpace(data_[t - 1])) --t;  // trailing blanks are not part of the text
  out.assign(data_.substr(p, t - p));
  pos_ = skipTerminator(data_, e);
  return out;
}

std::optional<double> FieldReader::readNumber() {
  std::size_t p = skipToField(data_, pos_);
  if (p >= data_.size()) {
    pos_ = p;
    return std::nullopt;
  }
  if (data_[p] == '"') {
    // A quoted number: the number is what stands inside the quotes.
    const std::string inner = readText();
    std::size_t used = 0;
    return scanLeadingNumber(inner, used, false);
  }
  std::size_t e = p;
  while (e < data_.size() && data_[e] != ',' && !isLineEnd(data_[e]) && !isSpace(data_[e])) ++e;
  std::size_t used = 0;
  const auto v = scanLeadingNumber(data_.substr(p, e - p), used, false);
  pos_ = skipTerminator(data_, e);
  return v;
}

std::string FieldReader::readLine() {
  std::size_t e = pos_;
  while (e < data_.size() && !isLineEnd(data_[e])) ++e;
  std::string out(data_.substr(pos_, e - pos_));
  pos_ = skipLineEnd(data_, e);
  return out;
}

int FieldReader::lineNumber() const {
  const std::size_t to = std::min(pos_, data_.size());
  // A line end is a LF, or a CR that no LF follows.
  auto isEnd = [this](std::size_t i) {
    return data_[i] == '\n' || (data_[i] == '\r' && (i + 1 >= data_.size() || data_[i + 1] != '\n'));
  };
  if (to >= linePos_) {
    for (std::size_t i = linePos_; i < to; ++i)
      if (isEnd(i)) ++lineEnds_;
  } else {
    for (std::size_t i = to; i < linePos_; ++i)
      if (isEnd(i)) --lineEnds_;
  }
  linePos_ = to;
  // A position between the CR and the LF of a pair is already past that
  // line's end.
  const bool insidePair = to > 0 && to < data_.size() && data_[to - 1] == '\r' && data_[to] == '\n';
  return 1 + lineEnds_ + (insidePair ? 1 : 0);
}

}  // namespace spk
