#pragma once
// Reading a spectrum file into the spectrum store. The whole file is parsed
// first; only a complete, sound parse is committed, so a bad file leaves the
// previous spectrum, channel count and calibration as they were.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/files.h"
#include "core/session/session.h"

namespace spk {

// The result of parsing one file, before anything is committed.
struct ParsedSpectrum {
  enum class Format { Amptek, Spm, Xds };
  Format format = Format::Amptek;
  std::vector<std::int32_t> counts;  // counts[0] is channel 1
  std::int32_t channelCount = 0;     // Amptek: values + 1; spm/xds: N
  double xdsA = 0, xdsB = 0;         // xds: energy at channel 1 and per channel
};

struct ParseOutcome {
  bool ok = false;
  bool unknownType = false;  // not Amptek and the chosen type is neither spm nor xds
  std::string why;           // reason in the system's style when !ok and !unknownType
  ParsedSpectrum spectrum;
};

// Parse file contents; fileType is the type chosen in the file chooser.
ParseOutcome parseSpectrum(std::string_view data, std::string_view fileType);

// Empty the stored peak results (entries 1..3, 5..9 of records 1..resultCount; 10 stays).
void clearFitResults(Session& s);

// The spectrum type a file name stands for: its extension when that is mca,
// spm or xds (in any case), else "mca".
std::string spectrumTypeOfName(std::string_view name);

namespace form1 {
// Read the file Text1 + Text2 (no separator added), commit, redraw. True when
// a spectrum was read; otherwise a message was shown and the store is as before.
bool adatbeo(Session& s);
// The text boxes: a change of Text2 runs adatbeo, a change of Text1 does not.
void setText1(Session& s, const std::string& text);
void setText2(Session& s, const std::string& text);
// A name being typed into Text2: kept as its text, not read yet (the window
// reads it with adatbeo once the typing is finished).
void typeText2(Session& s, const std::string& text);

// "Amptek XRF": nominal X-ray calibration.
void nfsc_Click(Session& s);
// "összehasonlító file Be": has no action.
void ohfilebe_Click(Session& s);
}  // namespace form1

}  // namespace spk
