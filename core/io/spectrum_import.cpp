// The main window's reader: Text1 + Text2 name the file, the parse is
// committed only when sound, and the plot is redrawn either way.
#include "core/io/spectrum_import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk {
namespace {

const char* const kUnknownType = "nem ismert fajltípus";
const char* const kNoFileCalibration = "A beolvasott fájlnak nincs használható energiakalibrációja";

}  // namespace

void clearFitResults(Session& s) {
  const int n = std::clamp<int>(s.resultCount, 0, kMaxResults);
  for (int k = 1; k <= n; ++k) {
    for (int e : {1, 2, 3, 5, 6, 7, 8, 9}) s.fitResults[k][e] = 0;
    // Entry 10 (sigma in keV) stays: the next fit overwrites it anyway.
  }
  s.resultCount = 0;
}

std::string spectrumTypeOfName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return "mca";
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "spm" || ext == "xds" ? ext : "mca";
}

namespace form1 {
namespace {

// Steps 5 to 8 of a read: whole range, channel count shown, redraw, loaded.
void showWholeSpectrum(Session& s) {
  s.xmin = 0;
  s.xmax = s.channelCount;
  s.form1["Label9"].caption = generalFormat(s.channelCount);
  rajzpic1(s, 1, s.spectrumCounts.data(), s.xmin, s.xmax);
  s.spectrumLoaded = 1;
}

// The file's own description: format, offered calibration, times. A
// calibration the file carries but that cannot be used is said in a note.
SpectrumFileInfo describeFile(const ParsedSpectrum& p, std::vector<std::string>& notes) {
  SpectrumFileInfo info;
  info.format = formatName(p.format);
  std::string whyNot;
  info.fileCalibration = offeredCalibration(p.energy, p.channelCount, whyNot);
  if (p.format == ParsedSpectrum::Format::Xds)
    info.fileCalibration = FileCalibration{p.xdsB, p.xdsA - p.xdsB, 0};
  if (!whyNot.empty())
    notes.push_back("a fájl energiakalibrációja nem használható (" + whyNot +
                    "), a program nem vette át");
  info.liveTime = p.liveTime;
  info.realTime = p.realTime;
  info.startTime = p.startTime;
  info.detector = p.detector;
  return info;
}

void commit(Session& s, const ParsedSpectrum& p, std::vector<std::string>& notes) {
  // The channels above the new spectrum are emptied: counts of an earlier,
  // longer spectrum left there would enter every sum that reaches past the
  // end (net areas, the half-maximum walk).
  const auto end = std::copy(p.counts.begin(), p.counts.end(), s.spectrumCounts.begin() + 1);
  std::fill(end, s.spectrumCounts.end(), 0);
  s.channelCount = p.channelCount;
  s.channelCountShort = toInt16(p.channelCount);
  // Peaks found in the spectrum read before are no peaks of this one: their
  // marks go with the redraw, their table is closed.
  if (!s.foundPeaks.empty() || s.foundPeaks.tableVisible) {
    s.foundPeaks = FoundPeaks{};
    s.notify(kPeakTableWindow);
  }
  s.fileInfo = describeFile(p, notes);
  const float gainBefore = s.gainFactor;
  if (s.fileGain.active && s.gainFactor == s.fileGain.set) s.gainFactor = s.fileGain.before;
  s.fileGain = {};
  switch (p.format) {
    case ParsedSpectrum::Format::Amptek:
      s.fileType = "mca";
      // The gain relative to the nominal 4096 channels is taken from the
      // first such file of a run only.
      if (s.gainFactor == 1.0f) s.gainFactor = static_cast<float>(p.channelCount * 0.91 / 4096);
      break;
    case ParsedSpectrum::Format::Spm:
      if (s.gainFactor == 1.0f && p.channelCount > 7500) s.gainFactor = 1.6f;
      break;
    case ParsedSpectrum::Format::Xds:
      // An xds file brings its own energy scale: energy A at channel 1, B per channel.
      s.gainFactor = 1.0f;
      form1::declareCalibration(s, CalibrationSource::File);
      s.aa = p.xdsB;
      s.bb = p.xdsA - p.xdsB;
      s.widthSlope = 0.0f;
      s.widthConst = 0.15f;
      break;
    case ParsedSpectrum::Format::Spe:
    case ParsedSpectrum::Format::Chn:
    case ParsedSpectrum::Format::N42:
    case ParsedSpectrum::Format::Iec61455:
    case ParsedSpectrum::Format::Csv:
      // Everything that depends on the type treats these as a count list.
      s.fileType = "spm";
      if (s.fileInfo.fileCalibration) {
        // The file knows its energy scale: the calibration windows follow it,
        // for this spectrum only.
        const float own =
            static_cast<float>(gainForCalibration(*s.fileInfo.fileCalibration, p.channelCount));
        s.fileGain = {true, own, s.gainFactor};
        s.gainFactor = own;
      } else if (s.gainFactor == 1.0f && p.channelCount > 7500)
        s.gainFactor = 1.6f;
      break;
  }
  if (s.gainFactor != gainBefore) s.gainSource = GainSource::Reading;
}

// A read that failed leaves the boxes naming the spectrum still shown, so
// that nothing ("Listába", a later job) takes the name of a file never read
// for it. With no spectrum read yet the name box is emptied; the folder
// stays as typed, since it names no spectrum.
void restoreNameBoxes(Session& s) {
  if (!s.spectrumPath.empty()) s.form1["Text1"].caption = s.shownFolder;
  s.form1["Text2"].caption = s.spectrumPath.empty() ? std::string() : s.shownName;
  s.notify("Form1");
}

}  // namespace

bool adatbeo(Session& s) {
  const std::string path = s.form1.get("Text1").caption + s.form1.get("Text2").caption;
  std::string data, why;
  if (!readWholeFile(path, data, &why, kMaxSpectrumFileBytes)) {
    // Nothing was read: the previous spectrum stays, shown as it was.
    if (why == "a fájl túl nagy")
      why += " (egy spektrumfájl legfeljebb " + generalFormat(kMaxSpectrumFileBytes >> 20) + " MB)";
    s.ui().message("a spektrumfájl nem olvasható: " + path + ": " + why, Buttons::Ok);
    restoreNameBoxes(s);
    rajzolfgv(s);
    return false;
  }
  const ParseOutcome o = parseSpectrum(data, s.fileType, s.form1.get("Text2").caption);
  switch (o.status()) {
    case ParseStatus::UnknownType:
      s.ui().message(kUnknownType, Buttons::Ok);
      restoreNameBoxes(s);
      showWholeSpectrum(s);
      return false;
    case ParseStatus::Damaged:
      // A broken file changes nothing: store, channel count, calibration,
      // gain, range and the loaded flag stay as they were.
      s.ui().message("hibás spektrumfájl: " + path + ": " + o.why, Buttons::Ok);
      restoreNameBoxes(s);
      rajzolfgv(s);
      return false;
    case ParseStatus::Read:
      break;
  }
  std::vector<std::string> notes = o.spectrum.notes;
  commit(s, o.spectrum, notes);
  std::string folder = s.form1.get("Text1").caption;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  s.chooser.spectrumFolder = folder;
  s.spectrumPath = path;
  s.shownFolder = s.form1.get("Text1").caption;
  s.shownName = s.form1.get("Text2").caption;
  showWholeSpectrum(s);
  for (const std::string& note : notes) s.ui().message(path + ": " + note, Buttons::Ok);
  return true;
}

void setText1(Session& s, const std::string& text) {
  if (s.form1.get("Text1").caption == text) return;
  s.form1["Text1"].caption = text;
  s.notify("Form1");
}

void setText2(Session& s, const std::string& text) {
  // Only a change starts a read; the same name again is no change.
  if (s.form1.get("Text2").caption == text) return;
  s.form1["Text2"].caption = text;
  s.notify("Form1");
  adatbeo(s);
}

void typeText2(Session& s, const std::string& text) { s.form1["Text2"].caption = text; }

void nfsc_Click(Session& s) {
  s.aa = 0.02;
  s.bb = 0;
  s.cc = 0;
  s.notify("Form1");
}

void ohfilebe_Click(Session&) {}

void fajlkal_Click(Session& s) {
  if (!s.fileInfo.fileCalibration) {
    s.ui().message(kNoFileCalibration, Buttons::Ok);
    return;
  }
  form1::declareCalibration(s, CalibrationSource::File);
  s.aa = s.fileInfo.fileCalibration->aa;
  s.bb = s.fileInfo.fileCalibration->bb;
  s.cc = s.fileInfo.fileCalibration->cc;
  s.notify("Form1");
}

}  // namespace form1
}  // namespace spk
