// The main window's reader: Text1 + Text2 name the file, the parse is
// committed only when sound, and the plot is redrawn either way.
#include "core/io/spectrum_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/plot/spectrum_plot.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#define SPK_POSIX_READ 1
#endif

namespace spk {
namespace {

// No spectrum file comes near this; a bigger one is not read into memory.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

const char* const kUnknownType = "nem ismert fajltípus";
const char* const kNoFileCalibration = "A beolvasott fájlnak nincs használható energiakalibrációja";

void setWhy(std::string* why, const char* text) {
  if (why) *why = text;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& out, std::string* why) {
  out.clear();
#ifdef SPK_POSIX_READ
  // One open/fstat/read: an order of magnitude cheaper than a stream for the
  // small files spectra are.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    setWhy(why, errno == ENOENT ? "nincs ilyen fájl" : "nem nyitható meg");
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      setWhy(why, "ez egy mappa, nem fájl");
      return false;
    }
    if (S_ISREG(st.st_mode)) {
      if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        setWhy(why, "a fájl túl nagy");
        return false;
      }
      // One byte more than the size, so the read that meets the end needs no growth.
      out.resize(static_cast<std::size_t>(st.st_size) + 1);
    }
  }
  std::size_t total = 0;
  while (true) {
    if (total == out.size()) {
      if (out.size() >= kMaxFileBytes) {
        ::close(fd);
        out.clear();
        setWhy(why, "a fájl túl nagy");
        return false;
      }
      out.resize(std::max<std::size_t>(out.size() * 2, 64 * 1024));
    }
    const ssize_t r = ::read(fd, out.data() + total, out.size() - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      out.clear();
      setWhy(why, "olvasási hiba");
      return false;
    }
    if (r == 0) break;
    total += static_cast<std::size_t>(r);
  }
  ::close(fd);
  out.resize(total);
  return true;
#else
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    setWhy(why, "nem nyitható meg");
    return false;
  }
  char buf[65536];
  std::size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    out.append(buf, got);
    if (out.size() > kMaxFileBytes) {
      std::fclose(f);
      out.clear();
      setWhy(why, "a fájl túl nagy");
      return false;
    }
  }
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    out.clear();
    setWhy(why, "olvasási hiba");
    return false;
  }
  return true;
#endif
}

void clearFitResults(Session& s) {
  const int n = std::clamp<int>(s.resultCount, 0, kMaxResults);
  for (int k = 1; k <= n; ++k) {
    for (int e : {1, 2, 3, 5, 6, 7, 8, 9}) s.fitResults[k][e] = 0;
    // Entry 10 (sigma in keV) stays: the next fit overwrites it anyway.
  }
  s.resultCount = 0;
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
  return info;
}

void commit(Session& s, const ParsedSpectrum& p, std::vector<std::string>& notes) {
  std::copy(p.counts.begin(), p.counts.end(), s.spectrumCounts.begin() + 1);
  s.channelCount = p.channelCount;
  s.channelCountShort = toInt16(p.channelCount);
  s.fileInfo = describeFile(p, notes);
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
      if (s.fileInfo.fileCalibration)
        // The file knows its energy scale: the calibration windows follow it.
        s.gainFactor = static_cast<float>(gainForCalibration(*s.fileInfo.fileCalibration, p.channelCount));
      else if (s.gainFactor == 1.0f && p.channelCount > 7500)
        s.gainFactor = 1.6f;
      break;
  }
}

}  // namespace

bool adatbeo(Session& s) {
  const std::string path = s.form1["Text1"].caption + s.form1["Text2"].caption;
  std::string data, why;
  if (!readWholeFile(path, data, &why)) {
    // Nothing was read: the previous spectrum stays, shown as it was.
    s.ui().message("a spektrumfájl nem olvasható: " + path + ": " + why, Buttons::Ok);
    rajzolfgv(s);
    return false;
  }
  const ParseOutcome o = parseSpectrum(data, s.fileType, s.form1["Text2"].caption);
  if (o.unknownType) {
    s.ui().message(kUnknownType, Buttons::Ok);
    showWholeSpectrum(s);
    return false;
  }
  if (!o.ok) {
    // A broken file changes nothing: store, channel count, calibration,
    // gain, range and the loaded flag stay as they were.
    s.ui().message("hibás spektrumfájl: " + path + ": " + o.why, Buttons::Ok);
    rajzolfgv(s);
    return false;
  }
  std::vector<std::string> notes = o.spectrum.notes;
  commit(s, o.spectrum, notes);
  showWholeSpectrum(s);
  for (const std::string& note : notes) s.ui().message(path + ": " + note, Buttons::Ok);
  return true;
}

void setText1(Session& s, const std::string& text) {
  if (s.form1["Text1"].caption == text) return;
  s.form1["Text1"].caption = text;
  s.notify("Form1");
}

void setText2(Session& s, const std::string& text) {
  // Only a change starts a read; the same name again is no change.
  if (s.form1["Text2"].caption == text) return;
  s.form1["Text2"].caption = text;
  s.notify("Form1");
  adatbeo(s);
}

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
  s.aa = s.fileInfo.fileCalibration->aa;
  s.bb = s.fileInfo.fileCalibration->bb;
  s.cc = s.fileInfo.fileCalibration->cc;
  s.notify("Form1");
}

}  // namespace form1
}  // namespace spk
