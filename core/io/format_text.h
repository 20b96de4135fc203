#pragma once
// Small pieces the readers of the other detectors' formats share: lines with
// any line end, strict numbers, counts, dates and durations, and the faults
// they all report the same way.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/spectrum_import.h"

namespace spk::fmt {

// The lines of a text, without their line ends (CRLF, LF or a lone CR).
std::vector<std::string_view> lines(std::string_view text);
// The first line of rest, taken off it; for a reader that stops early and so
// should not split the whole text first. Call only while rest is not empty.
std::string_view takeLine(std::string_view& rest);
std::string_view trim(std::string_view s);
// Blank- or tab-separated words.
std::vector<std::string_view> words(std::string_view s);

// The whole text (blanks around it aside) as one number, or nullopt: no
// text after it, no empty text, finite only.
std::optional<double> number(std::string_view s);

// A count: a number rounded to the nearest whole number (halves to even).
// Empty when sound, else the fault in the system's words: not a number, too
// large for the store, or negative (no detector counts below zero).
std::string count(std::string_view s, std::int32_t& out);
std::string countFromValue(double v, std::string_view text, std::int32_t& out);

// A piece of a file as a message shows it: bytes that are not printable
// (a NUL, a control character) as "\xNN", at most 60 letters and then "...",
// so a message never ends at an invisible byte or fills a box.
std::string shown(std::string_view text);
// Text stored as UTF-16 (a byte-order mark, or a zero byte beside each of the
// first letters): the readers take single-byte text only, so such a file is
// named for what it is instead of failing at its first number.
bool looksUtf16(std::string_view data);

// "2013-10-11T10:30:10", or empty when the parts are not a date and time.
std::string isoDateTime(int year, int month, int day, int hour, int minute, double second);
// "MM/DD/YYYY HH:MM:SS" (also a two-digit year: 70..99 are 19xx, others 20xx).
std::string isoFromUsDate(std::string_view date, std::string_view time);

// An ISO 8601 duration of days, hours, minutes and seconds ("PT595798.000S",
// "P1DT2H3M4.5S") in seconds; nullopt when it is not one.
std::optional<double> isoDuration(std::string_view s);

// "N. sor: " for line index i (0-based).
std::string lineTag(std::size_t i);
std::string tooManyChannels();

ParseOutcome failed(std::string why);

}  // namespace spk::fmt

namespace spk {
// One reader per format: the file's bytes to a parsed spectrum or the fault.
ParseOutcome parseSpe(std::string_view data);
ParseOutcome parseChn(std::string_view data);
ParseOutcome parseN42(std::string_view data);
ParseOutcome parseIec61455(std::string_view data);
ParseOutcome parseCsv(std::string_view data);
// The reader a non-Amptek file goes to by its first bytes or its extension;
// nullopt when it is none of these formats (then the chosen type decides).
std::optional<ParseOutcome> parseOtherFormat(std::string_view data, std::string_view fileName);
// The times and the CALIBRATION points of an Amptek header (the text before
// "<<DATA>>"); the counts are read elsewhere.
void readAmptekHeader(std::string_view data, ParsedSpectrum& p);
}  // namespace spk
