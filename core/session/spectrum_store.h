#pragma once
// The spectrum store and the overlay store: channel counts 0..30000 and what
// the read brought along. A part of the shared state (see session.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/session/file_info.h"

namespace spk {

constexpr int kMaxChannel = 30000;     // spectrum store: channels 0..30000
constexpr int kOverlaySlots = 10;      // overlay store: slots 0..10

// Count of channel ch of a store of channels 0..30000 (the spectrum, an
// overlay); 0 outside it, so that drawing a range at the edge never reads past
// the store.
inline std::int32_t countOrZero(const std::int32_t* store, long ch) {
  return (ch < 0 || ch > kMaxChannel) ? 0 : store[ch];
}

// The spectrum store: channel counts 0..30000 and what the read brought along.
struct SpectrumStore {
  std::vector<std::int32_t> spectrumCounts;  // channel 0..30000
  std::int32_t channelCount = 0;
  std::int16_t channelCountShort = 0;
  std::string fileType;
  SpectrumFileInfo fileInfo;  // format, own calibration and times of the file read last
  // Text1 + Text2 of the file the store holds (set by a read that was
  // committed), so a job knows whether the spectrum shown is the one it names.
  std::string spectrumPath;
  float gainFactor = 1.0f;
  // A gain that a file's own calibration set holds only while that file's
  // spectrum is shown: the next read starts again from the gain it replaced
  // (unless something else has set the gain since), so a later file follows
  // its own type's rule instead of inheriting it.
  struct FileGain {
    bool active = false;
    float set = 1.0f;     // the gain the file's calibration gave
    float before = 1.0f;  // the gain it replaced
  };
  FileGain fileGain;
  int spectrumLoaded = 0;

  // Count of a channel; 0 for a channel outside the store (negative, beyond
  // 30000, not a number), so a window or a fitted peak at the edge of the
  // spectrum never reads past it.
  std::int32_t countAt(double ch) const {
    if (!(ch >= 0) || ch > kMaxChannel || ch >= static_cast<double>(spectrumCounts.size()))
      return 0;
    return spectrumCounts[static_cast<std::size_t>(ch)];
  }
};

// Overlay store: overlaySpectra(slot, channel) for slot 0..10, channel 0..30000.
struct Overlays {
  std::vector<std::int32_t> overlaySpectraStore;
  std::int32_t& overlaySpectra(int slot, int channel) {
    return overlaySpectraStore[static_cast<std::size_t>(slot) * (kMaxChannel + 1) + channel];
  }
  std::int32_t overlaySpectra(int slot, int channel) const {
    return overlaySpectraStore[static_cast<std::size_t>(slot) * (kMaxChannel + 1) + channel];
  }
  int overlayCount = 0;
  std::array<double, kOverlaySlots + 1> overlayScale{};
};

}  // namespace spk
