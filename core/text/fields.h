#pragma once
// Reading the comma-delimited text convention shared by every text-file reader:
// a field ends at a comma or at the end of a line, leading blanks are skipped,
// a field in double quotes is taken without the quotes and may hold commas,
// and a field read as a number also ends at a blank and uses '.' as decimal mark.
// Both CRLF and LF line ends are accepted.
#include <optional>
#include <string>
#include <string_view>

namespace spk {

class FieldReader {
 public:
  explicit FieldReader(std::string_view data);

  // True when nothing but blanks and line ends is left.
  bool atEnd() const;
  // Next field as text (quotes removed). Empty at the end of the data.
  std::string readText();
  // Next field as a number: the leading number of the field (Val rules).
  // nullopt when the field holds no number at all or the data are exhausted.
  std::optional<double> readNumber();
  // Rest of the current line, commas included, without its line end.
  std::string readLine();
  // 1-based line number of the read position (for messages). Counted on
  // from the position of the previous call, so that asking at every field
  // of a long input stays linear in its length.
  int lineNumber() const;
  // Offset of the read position in the data, and a jump to one: lets a
  // reader take plain lines itself and hand unusual ones back.
  std::size_t position() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos < data_.size() ? pos : data_.size(); }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  // Line ends wholly before linePos_: a CR LF pair counts once, at its LF.
  mutable std::size_t linePos_ = 0;
  mutable int lineEnds_ = 0;
};

}  // namespace spk
