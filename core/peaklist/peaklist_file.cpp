#include "core/peaklist/peaklist_file.h"

#include <cmath>

#include "core/text/fields.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk::cslist {

namespace {
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
}  // namespace

PeakListText parsePeakList(std::string_view data) {
  PeakListText r;
  if (data.substr(0, kUtf8Bom.size()) == kUtf8Bom) data.remove_prefix(kUtf8Bom.size());
  FieldReader in(data);
  r.title = in.readLine();

  // The count is a 16-bit whole number; a count that is missing or no number
  // reads as 0, and so does the list: no peaks.
  const std::optional<double> count = in.atEnd() ? std::nullopt : in.readNumber();
  int n = count ? toInt16(*count) : 0;
  if (n > kMaxListPeaks) {
    r.truncated = true;
    n = kMaxListPeaks;
  }
  if (n < 1) {
    r.why = kNoPeaks;
    return r;
  }

  const char* const names[] = {"energia", "magasság", "1. egész", "2. egész", "3. egész"};
  for (int k = 1; k <= n; ++k) {
    double f[5];
    for (int j = 0; j < 5; ++j) {
      // A list that ends before its n records is not used: the count and
      // the records would disagree about what the list holds.
      if (in.atEnd()) {
        r.why = "a csúcslista rövidebb a megadottnál: " + generalFormat(n) + " csúcs helyett " +
                generalFormat(k - 1) + " van benne";
        r.peaks.clear();
        return r;
      }
      const int line = in.lineNumber();
      const std::optional<double> v = in.readNumber();
      if (!v || !std::isfinite(*v)) {
        r.why = "hibás szám a csúcslista " + generalFormat(line) + ". sorában (" +
                generalFormat(k) + ". csúcs, " + names[j] + ")";
        r.peaks.clear();
        return r;
      }
      f[j] = *v;
    }
    r.peaks.push_back({f[0], f[1]});
  }
  r.ok = true;
  return r;
}

}  // namespace spk::cslist
