#include "core/text/val.h"

#include "core/text/number_scan.h"

namespace spk {

double Val(std::string_view text) {
  std::size_t used = 0;
  return scanLeadingNumber(text, used, true).value_or(0.0);
}

}  // namespace spk
