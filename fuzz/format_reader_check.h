#pragma once
// What every reader of another detector's format must hold on any bytes: a
// parse ends with the counts or a reason, never past the data; what it gives
// must be a spectrum the store can hold, and its calibration goes through the
// check that decides whether to offer it. A broken promise aborts, which the
// fuzzer reports with the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/io/file_calibration.h"
#include "core/io/format_text.h"
#include "core/session/session.h"

inline int checkFormatReader(spk::ParseOutcome (*parse)(std::string_view), const std::uint8_t* data,
                             std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const spk::ParseOutcome o = parse(bytes);
  if (!o.ok) {
    if (o.why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const auto& p = o.spectrum;
  if (p.channelCount < 1 || p.channelCount > spk::kMaxChannel ||
      p.counts.size() != static_cast<std::size_t>(p.channelCount))
    std::abort();
  std::string why;
  (void)spk::offeredCalibration(p.energy, p.channelCount, why);
  return 0;
}
