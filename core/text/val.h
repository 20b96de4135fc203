#pragma once
// Val(): the leading number of a typed text, '.' as decimal mark. Leading
// blanks are skipped; empty or non-numeric text gives 0.
#include <string_view>

namespace spk {

double Val(std::string_view text);

}  // namespace spk
