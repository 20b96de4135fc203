#include "core/nuclide/record_text.h"

#include <cctype>

#include "core/io/format_text.h"

namespace spk::records {

std::string_view withoutBom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::string_view withoutComment(std::string_view line) { return line.substr(0, line.find('#')); }

std::vector<Record> recordsOf(std::string_view text) {
  std::vector<Record> out;
  const std::vector<std::string_view> ls = fmt::lines(withoutBom(text));
  for (std::size_t i = 0; i < ls.size(); ++i) {
    std::vector<std::string_view> w = fmt::words(withoutComment(ls[i]));
    if (!w.empty()) out.push_back({i, std::move(w)});
  }
  return out;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

namespace {
std::string number(std::string_view text, std::string_view what, double& out, bool zeroAllowed) {
  const auto v = fmt::number(text);
  if (!v) return "hibás " + std::string(what) + ": " + std::string(text);
  if (*v < 0 || (*v == 0 && !zeroAllowed))
    return std::string(what) + (zeroAllowed ? " nem lehet negatív: " : " nem pozitív: ") + std::string(text);
  out = *v;
  return {};
}
}  // namespace

std::string positive(std::string_view text, std::string_view what, double& out) {
  return number(text, what, out, false);
}

std::string nonNegative(std::string_view text, std::string_view what, double& out) {
  return number(text, what, out, true);
}

std::string joinFrom(const std::vector<std::string_view>& words, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (!s.empty()) s += ' ';
    s += words[i];
  }
  return s;
}

}  // namespace spk::records
