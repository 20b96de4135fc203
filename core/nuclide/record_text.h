#pragma once
// What the nuclide library and the certificate files share: UTF-8 text of
// blank-separated records, "#" starting a comment, numbers read strictly, and
// nuclide names compared without letter case.
#include <string>
#include <string_view>
#include <vector>

namespace spk::records {

// The text without a UTF-8 byte order mark at its start.
std::string_view withoutBom(std::string_view text);
// The line up to its first "#".
std::string_view withoutComment(std::string_view line);
// The words of the text's lines after comments, with each line's index
// (0-based), blank lines left out.
struct Record {
  std::size_t line = 0;
  std::vector<std::string_view> words;
};
std::vector<Record> recordsOf(std::string_view text);

// Names equal but for letter case (ASCII).
bool sameName(std::string_view a, std::string_view b);

// A number into out: empty when sound, else the fault naming `what`.
// positive: finite and > 0; nonNegative: finite and >= 0.
std::string positive(std::string_view text, std::string_view what, double& out);
std::string nonNegative(std::string_view text, std::string_view what, double& out);

// words[from..] joined by single blanks.
std::string joinFrom(const std::vector<std::string_view>& words, std::size_t from);

}  // namespace spk::records
