#pragma once
// The known-peak list "*.cs": line 1 free text (the list's title), then a
// stream of comma or line separated fields: the peak count n, and n records
// of five fields (energy in keV, relative height, three whole numbers that
// are not used). Parsing is a pure function: it says what the file holds and
// why it cannot be used, and leaves showing that to the window.
#include <string>
#include <string_view>
#include <vector>

namespace spk::cslist {

constexpr int kMaxListPeaks = 100;

constexpr const char* kTooManyPeaks = "max 100 csucs lesz benne";
constexpr const char* kNoPeaks = "nincs csúcs!";

struct ListedPeak {
  double energy = 0;  // keV, as read
  double height = 0;  // as read
};

struct PeakListText {
  bool ok = false;
  std::string title;               // line 1, whole
  std::vector<ListedPeak> peaks;   // 1..100 peaks when ok
  bool truncated = false;          // n was above 100: the first 100 are used
  std::string why;                 // the message when not ok
};

PeakListText parsePeakList(std::string_view data);

}  // namespace spk::cslist
