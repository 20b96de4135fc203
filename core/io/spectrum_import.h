#pragma once
// Reading a spectrum file into the spectrum store. The whole file is parsed
// first; only a complete, sound parse is committed, so a bad file leaves the
// previous spectrum, channel count and calibration as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/file_calibration.h"
#include "core/session/calibration.h"
#include "core/session/file_info.h"
#include "core/session/files.h"
#include "core/session/session_fwd.h"

namespace spk {

// The result of parsing one file, before anything is committed.
struct ParsedSpectrum {
  enum class Format { Amptek, Spm, Xds, Spe, Chn, N42, Iec61455, Csv };
  Format format = Format::Amptek;
  std::vector<std::int32_t> counts;  // counts[0] is channel 1
  std::int32_t channelCount = 0;     // Amptek: values + 1; others: the number of counts
  double xdsA = 0, xdsB = 0;         // xds: energy at channel 1 and per channel
  // The file's own energy scale, in the file's numbering: x = 0 at the first
  // count. Converted and checked by offeredCalibration (file_calibration.h).
  EnergyScale energy;
  std::optional<double> liveTime, realTime;  // seconds
  std::string startTime;                     // ISO 8601, empty when unknown
  std::string detector;  // the detector the file names (SPE DETDESC#/DET#, N42 instrument), or empty
  // Said to the user after the spectrum is committed (a calibration that was
  // not used, one spectrum taken of several).
  std::vector<std::string> notes;
};

// How a parse ended: read, not a type this reader knows (not Amptek and the
// chosen type is neither spm nor xds), or damaged (with the reason).
enum class ParseStatus { Read, UnknownType, Damaged };

struct ParseOutcome {
  // The parsers set these two flags; readers ask status().
  bool ok = false;
  bool unknownType = false;
  std::string why;  // reason in the system's style when Damaged
  ParsedSpectrum spectrum;

  ParseStatus status() const {
    if (ok) return ParseStatus::Read;
    return unknownType ? ParseStatus::UnknownType : ParseStatus::Damaged;
  }
};

// The largest spectrum file read. 30000 channels take under 1.5 MB in the
// widest format (a CSV of energies and counts); the limit leaves room for
// long headers and files of several spectra, and keeps a damaged or foreign
// file (a gigabyte of blank lines) from being read into memory at all.
inline constexpr std::size_t kMaxSpectrumFileBytes = std::size_t{16} << 20;

// Parse file contents; fileType is the type chosen in the file chooser. The
// formats with a mark of their own are recognised by their first bytes
// whatever the type; fileName (its extension) names a CSV file, and picks the
// reader that explains why a damaged file of another format is not read.
ParseOutcome parseSpectrum(std::string_view data, std::string_view fileType,
                           std::string_view fileName = {});

// The name of a format in the command line's JSON ("amptek", "spm", ...).
const char* formatName(ParsedSpectrum::Format f);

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
// "a fájl kalibrációja": applies the calibration the spectrum file carries
// (aa, bb, cc); a message when it carries none that can be used.
void fajlkal_Click(Session& s);
}  // namespace form1

}  // namespace spk
