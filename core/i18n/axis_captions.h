#pragma once
// The words the plot axes draw, in the seven languages of the main window
// (numbered as the caption tables): the channel and counts axes and the unit
// of the energy axis; the read-outs under the plot are captioned with them.
#include <string>

namespace spk {

struct AxisCaptions {
  std::string channel;  // along the bottom
  std::string energy;   // along the top, once calibrated
  std::string counts;   // on the left
  std::string energyReadout;  // beside the energy read-out, with its unit
  bool operator==(const AxisCaptions&) const = default;
};

// The captions of language lang (1..7); anything else gives Hungarian, the
// language at start.
const AxisCaptions& axisCaptionsOf(int lang);

}  // namespace spk
