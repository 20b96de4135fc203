#pragma once
// Moments in time as the spectrum files, certificates and the command line
// write them: ISO 8601 date and time, with or without a zone ("Z", "+01:00";
// the N42 writers' "+0100" and "+01" too). A moment is kept as seconds since
// 1970-01-01T00:00:00 UTC together with the zone it was written in and where
// that zone came from, so the output can say which zone a time was read in.
#include <optional>
#include <string>
#include <string_view>

namespace spk {

// A wall-clock date and time, no zone.
struct CivilTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0;
  double second = 0;
};

struct IsoTime {
  CivilTime wall;
  std::optional<int> offsetMinutes;  // east of UTC; absent when the text had no zone
};

// "Z", "+HH:MM", "-HH:MM", "+HHMM" or "+HH" in minutes east of UTC (at most
// 18 hours); nullopt when it is not a zone.
std::optional<int> parseZone(std::string_view s);

// "YYYY-MM-DDTHH:MM[:SS[.fff]]" and an optional zone; a blank may stand for
// the "T". nullopt when it is not one or the date does not exist.
std::optional<IsoTime> parseIsoTime(std::string_view s);

// Seconds since the epoch (UTC) of a wall time in a zone.
double utcSeconds(const CivilTime& wall, int offsetMinutes);

// "+01:00", "-05:00", "+00:00".
std::string zoneText(int offsetMinutes);
// "2002-11-22T14:08:39+01:00": the moment as wall time in the zone, whole seconds.
std::string isoText(double utc, int offsetMinutes);

// The zone of the computer (the C library's, TZ) at that wall time, daylight
// saving included, in minutes east of UTC.
int localZoneOffset(const CivilTime& wall);

enum class ZoneOrigin {
  Text,    // the time carried its own zone
  Option,  // the zone the caller gave for times without one (--measured-zone)
  Local,   // neither: the computer's zone
};

struct Moment {
  double utc = 0;  // seconds since 1970-01-01T00:00:00Z
  int offsetMinutes = 0;
  ZoneOrigin zone = ZoneOrigin::Text;
};

using LocalZone = int (*)(const CivilTime&);

// An ISO time to a moment: in its own zone, else in `assumed`, else in the
// computer's zone (`local`). nullopt when the text is not an ISO time.
std::optional<Moment> resolveTime(std::string_view iso, std::optional<int> assumed,
                                  LocalZone local = localZoneOffset);

// Where the moment's zone came from, in the system's words:
// "időzóna: +01:00, a fájlból".
std::string zoneNote(const Moment& m);

}  // namespace spk
