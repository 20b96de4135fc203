// Measurement times: ISO times and zones, the computer's zone, and the start,
// live and real time taken from each format's sample files or from the
// options that stand in for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/io/spectrum_import.h"
#include "core/nuclide/measurement_times.h"
#include "support/files.h"

namespace spk {
namespace {

using spk::test::slurp;

namespace fs = std::filesystem;

constexpr double kDay = 86400;

TEST(TimePoint, ZonesInTheirForms) {
  struct Case {
    const char* text;
    std::optional<int> minutes;
  } cases[] = {{"Z", 0},           {"+00:00", 0},      {"+01:00", 60},       {"-05:00", -300},
               {"+05:30", 330},    {"-0930", -570},    {"+02", 120},         {"+18:00", 1080},
               {"+18:01", {}},     {"+01:60", {}},     {"01:00", {}},        {"+1:00", {}},
               {"+01:0", {}},      {"", {}},           {"+01:00 ", {}},      {"UTC", {}}};
  for (const Case& c : cases) EXPECT_EQ(parseZone(c.text), c.minutes) << '"' << c.text << '"';
}

TEST(TimePoint, IsoTimesToSecondsSinceTheEpoch) {
  struct Case {
    const char* text;
    double utc;
    std::optional<int> zone;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"1970-01-01T00:00", 0, {}},
      {"2002-11-01T12:00:00-05:00", 11992 * kDay + 17 * 3600, -300},
      {"2013-10-11T10:30:10", 15989 * kDay + 10 * 3600 + 30 * 60 + 10, {}},
      {"2013-10-11 10:30:10", 15989 * kDay + 10 * 3600 + 30 * 60 + 10, {}},
      {"2024-02-29T23:59:59.5+01:00", 19782 * kDay + 22 * 3600 + 59 * 60 + 59.5, 60},
      {"2000-03-01T00:00:00+0000", 11017 * kDay, 0},
      {"1969-12-31T23:00:00-01:00", 0, -60},
      {" 2100-03-01T00:00:00Z ", 47541 * kDay, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = parseIsoTime(c.text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->offsetMinutes, c.zone);
    EXPECT_DOUBLE_EQ(utcSeconds(t->wall, t->offsetMinutes.value_or(0)), c.utc);
  }
  for (const char* bad : {"2001-02-29T00:00:00", "1900-02-29T00:00:00", "2002-13-01T00:00:00",
                          "2002-11-31T00:00:00", "2002-11-01T24:00:00", "2002-11-01T12:60:00",
                          "2002-11-01", "11/01/2002 12:00:00", "2002-11-01T12:00:00+25:00",
                          "2002-11-01T12:00:00.", "2002-11-01T12:00:00 x", "0000-01-01T00:00:00", ""})
    EXPECT_FALSE(parseIsoTime(bad)) << bad;
}

TEST(TimePoint, WritesMomentsBackInTheirZone) {
  for (const char* text : {"2002-11-01T12:00:00-05:00", "2024-02-29T23:59:59+01:00", "1999-12-31T23:59:59+05:30",
                           "2100-03-01T00:00:00+00:00", "1970-01-01T00:00:00-12:00"}) {
    const auto m = resolveTime(text, std::nullopt);
    ASSERT_TRUE(m) << text;
    EXPECT_EQ(isoText(m->utc, m->offsetMinutes), text);
  }
  EXPECT_EQ(isoText(11992 * kDay + 17 * 3600, 60), "2002-11-01T18:00:00+01:00");
}

// A fixed fake for the computer's zone, so the tests do not depend on the machine.
int plusTwoHours(const CivilTime&) { return 120; }

TEST(TimePoint, ZoneOfATimeWithoutOneComesFromTheOptionElseTheComputer) {
  const auto own = resolveTime("2002-11-22T14:08:39+01:00", 0, plusTwoHours);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->zone, ZoneOrigin::Text);
  EXPECT_EQ(own->offsetMinutes, 60);
  const auto given = resolveTime("2002-11-22T14:08:39", 60, plusTwoHours);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->zone, ZoneOrigin::Option);
  EXPECT_EQ(given->utc, own->utc);
  const auto local = resolveTime("2002-11-22T14:08:39", std::nullopt, plusTwoHours);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->zone, ZoneOrigin::Local);
  EXPECT_EQ(local->utc, own->utc - 3600);
  EXPECT_EQ(zoneNote(*own), "időzóna: +01:00, a megadott időből");
  EXPECT_EQ(zoneNote(*given), "időzóna: +01:00, a --measured-zone opcióból");
  EXPECT_EQ(zoneNote(*local), "időzóna: +02:00, a számítógép helyi időzónája");
}

// The C library's zone, with daylight saving: central European time.
TEST(TimePoint, ComputerZoneFollowsDaylightSaving) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  EXPECT_EQ(localZoneOffset({2002, 11, 22, 14, 8, 39}), 60);
  EXPECT_EQ(localZoneOffset({2002, 7, 1, 12, 0, 0}), 120);
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(localZoneOffset({2002, 7, 1, 12, 0, 0}), 0);
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

SpectrumFileInfo infoOf(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const ParseOutcome o = parseSpectrum(slurp(path), spectrumTypeOfName(name), name);
  EXPECT_EQ(o.status(), ParseStatus::Read) << path << ": " << o.why;
  SpectrumFileInfo info;
  info.liveTime = o.spectrum.liveTime;
  info.realTime = o.spectrum.realTime;
  info.startTime = o.spectrum.startTime;
  return info;
}

// Each format's reader keeps the start, live and real time; a time without a
// zone is read in the zone given.
TEST(MeasurementTimes, FromEachFormatsSampleFiles) {
  const std::string formats = std::string(SPEKTRUM_FORMATS_DATA) + "/";
  const std::string real = std::string(SPEKTRUM_SHARED_DATA) + "/";
  const std::string iaea = real + "../iaea2002/";
  struct Case {
    std::string path;
    const char* wallStart;
    double live, realTime;
  } cases[] = {
      {formats + "mendocino_kelp.spe", "2013-10-11T10:30:10", 595642, 595798},
      {formats + "mendocino_kelp.chn", "2013-10-11T10:30:10", 595642, 595798},
      {formats + "mendocino_kelp.n42", "2013-10-11T10:30:10", 595642, 595798},
      {formats + "iec_hpge_dummy.iec", "2021-09-12T10:54:31", 3564, 3600},
      {real + "grapa_xrf_cigs.mca", "2016-02-02T12:22:09", 122.202, 180},
      {iaea + "maricsmall.spe", "2002-11-22T14:08:39", 228035, 245463},
  };
  int seen = 0;
  for (const Case& c : cases) {
    if (!fs::exists(c.path)) continue;
    SCOPED_TRACE(c.path);
    ++seen;
    TimeOptions given;
    given.measuredZone = 60;
    const MeasurementTimesOutcome r = measurementTimes(infoOf(c.path), given, plusTwoHours);
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(isoText(r.times.start.utc, 60), std::string(c.wallStart) + "+01:00");
    EXPECT_EQ(r.times.start.zone, ZoneOrigin::Option);
    EXPECT_DOUBLE_EQ(r.times.liveTime, c.live);
    EXPECT_DOUBLE_EQ(r.times.realTime, c.realTime);
    EXPECT_FALSE(r.times.startGiven || r.times.liveGiven || r.times.realFromLive);
  }
  if (seen == 0) GTEST_SKIP() << "no sample spectra";
}

// What the file lacks, the options give; what both have, the options decide.
TEST(MeasurementTimes, OptionsStandInForTheFile) {
  SpectrumFileInfo none;
  TimeOptions given;
  given.start = "2002-11-22T14:08:39+01:00";
  given.live = 1000;
  MeasurementTimesOutcome r = measurementTimes(none, given, plusTwoHours);
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_TRUE(r.times.startGiven && r.times.liveGiven && r.times.realFromLive);
  EXPECT_EQ(r.times.realTime, 1000);
  EXPECT_EQ(r.times.start.zone, ZoneOrigin::Text);

  SpectrumFileInfo file;
  file.startTime = "2013-10-11T10:30:10";
  file.liveTime = 500;
  file.realTime = 2000;
  r = measurementTimes(file, given, plusTwoHours);
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_EQ(isoText(r.times.start.utc, 60), "2002-11-22T14:08:39+01:00");
  EXPECT_EQ(r.times.liveTime, 1000);
  EXPECT_EQ(r.times.realTime, 2000);
  EXPECT_FALSE(r.times.realFromLive);

  r = measurementTimes(file, TimeOptions{}, plusTwoHours);
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_EQ(r.times.start.zone, ZoneOrigin::Local);
  EXPECT_EQ(isoText(r.times.start.utc, 120), "2013-10-11T10:30:10+02:00");
}

TEST(MeasurementTimes, RefusesWhatCannotBeTimed) {
  SpectrumFileInfo good;
  good.startTime = "2013-10-11T10:30:10";
  good.liveTime = 500;
  good.realTime = 600;
  SpectrumFileInfo noStart = good, noLive = good, shortReal = good, zeroLive = good, badStart = good;
  noStart.startTime.clear();
  noLive.liveTime.reset();
  shortReal.realTime = 400;
  zeroLive.liveTime = 0;
  badStart.startTime = "2013-10-32T10:30:10";
  TimeOptions badOption;
  badOption.start = "11/10/2013 10:30";
  TimeOptions longLive;
  longLive.live = 700;
  struct Case {
    SpectrumFileInfo file;
    TimeOptions given;
    const char* why;
  } cases[] = {
      {noStart, {}, "a spektrumfájlban nincs a mérés kezdete; add meg: --start"},
      {noLive, {}, "a spektrumfájlban nincs élő idő; add meg: --live"},
      {zeroLive, {}, "az élő idő nem pozitív: 0 s"},
      {shortReal, {}, "a valós idő (400 s) rövidebb az élő időnél (500 s)"},
      {good, longLive, "a valós idő (600 s) rövidebb az élő időnél (700 s)"},
      {badStart, {}, "a spektrumfájl kezdőideje nem ÉÉÉÉ-HH-NNTÓÓ:PP:MM alakú idő: 2013-10-32T10:30:10"},
      {good, badOption, "a --start kezdőideje nem ÉÉÉÉ-HH-NNTÓÓ:PP:MM alakú idő: 11/10/2013 10:30"},
  };
  for (const Case& c : cases) {
    const MeasurementTimesOutcome r = measurementTimes(c.file, c.given, plusTwoHours);
    EXPECT_FALSE(r.ok) << c.why;
    EXPECT_EQ(r.why.rfind(c.why, 0), 0u) << r.why;
  }
}

}  // namespace
}  // namespace spk
