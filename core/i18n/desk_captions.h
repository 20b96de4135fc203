#pragma once
// Captions of the main window's daily-work additions: the item that opens the
// peak list window from "Nézet", the gain factor's item, box and read-out, the
// line that says where the calibration came from, the recent files and the
// status line. One set per language of the main window (1 Hungarian ..
// 7 Arabic, as the caption tables; the last two in Latin letters).
#include <string>

namespace spk {

struct DeskCaptions {
  std::string peakListItem;    // "Csúcslista ablak…" in "Nézet"
  std::string gainItem;        // "Erősítés…" in "Ecal"
  std::string gainPrompt;      // the input box's question
  std::string gain;            // the read-out's word before the factor
  std::string calibration;     // the origin line's word before the origin
  std::string noCalibration;   // no calibration has been made
  std::string fileCalibration; // the spectrum file's own calibration
  std::string manual;          // typed in (linpar, "Erősítés…")
  std::string defaultGain;     // the gain the program starts with
  std::string fromReading;     // a gain set by reading a spectrum
  std::string otherSpectrum;   // the mark: made on another spectrum
  std::string recentFiles;     // the recent files' submenu in "Adatok"
  std::string spectra;         // status line after a job: "fitres.txt: 3 spectra, 15 lines"
  std::string lines;
  std::string saved;           // status line after a save: "FILE: saved"
};

// The captions in language lang (1..7); Hungarian for any other number.
const DeskCaptions& deskCaptionsOf(int lang);

// Object names of the new controls of the main window.
inline constexpr const char* kPeakListWindowItem = "csucslistaablak";
inline constexpr const char* kGainItem = "erosites";
inline constexpr const char* kCalOriginLabel = "calOrigin";
inline constexpr const char* kGainLabel = "gainFactor";
inline constexpr const char* kRecentFilesMenu = "legutobbi";

}  // namespace spk
