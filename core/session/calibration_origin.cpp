#include "core/session/calibration_origin.h"

#include <cmath>
#include <ctime>

#include "core/i18n/captions.h"
#include "core/i18n/desk_captions.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/locale_marks.h"

namespace spk::form1 {

namespace {

// Red, as the job name turns red when its job failed: a calibration made on
// another spectrum is worth a second look.
constexpr std::uint32_t kOtherSpectrumColour = 0xc00000;

std::string timeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  if (!localtime_r(&now, &t)) return {};
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.tm_hour, t.tm_min);
  return buf;
}

std::string fileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool madeOnAnother(const Session& s) {
  const CalibrationOrigin& o = s.calOrigin;
  return o.source != CalibrationSource::None && o.spectrumPath != s.spectrumPath;
}

// A command is named by its menu caption as it was when chosen; a caption
// of the tables is said again in the window's present language.
std::string commandInLanguage(const std::string& label, int lang) {
  for (int l = 1; l <= kLanguages; ++l)
    for (std::size_t e = 0; e < static_cast<std::size_t>(kCaptionEntries); ++e)
      if (captionsOf(l)[e] == label) return captionsOf(lang)[e];
  return label;
}

}  // namespace

void declareCalibration(Session& s, CalibrationSource source, const std::string& label) {
  s.pendingSource = source;
  s.pendingLabel = label;
}

std::string calibrationOriginText(const Session& s) {
  const DeskCaptions& c = deskCaptionsOf(s.langIndex);
  const CalibrationOrigin& o = s.calOrigin;
  std::string what;
  switch (o.source) {
    case CalibrationSource::None: return c.calibration + ": " + c.noCalibration;
    case CalibrationSource::Command: what = commandInLanguage(o.label, s.langIndex); break;
    case CalibrationSource::File: what = c.fileCalibration; break;
    case CalibrationSource::Manual: what = c.manual; break;
    case CalibrationSource::Job: what = "job: " + o.label; break;
  }
  std::string text = c.calibration + ": " + what;
  if (!o.spectrumPath.empty()) text += ", " + fileName(o.spectrumPath);
  if (!o.time.empty()) text += ", " + o.time;
  if (madeOnAnother(s)) text += " " + c.otherSpectrum;
  return text;
}

std::string gainText(const Session& s) {
  const DeskCaptions& c = deskCaptionsOf(s.langIndex);
  std::string from;
  switch (s.gainSource) {
    case GainSource::Default: from = c.defaultGain; break;
    case GainSource::Reading: from = c.fromReading; break;
    case GainSource::Manual: from = c.manual; break;
    case GainSource::Job: from = "job: " + s.gainLabel; break;
  }
  return c.gain + ": " + generalFormat(s.gainFactor, s.numberMarks) + " (" + from + ")";
}

void trackCalibration(Session& s) {
  if (s.aa != s.seenAa || s.bb != s.seenBb || s.cc != s.seenCc) {
    s.seenAa = s.aa;
    s.seenBb = s.bb;
    s.seenCc = s.cc;
    // A change no command declared is still shown as a change: typed in.
    const CalibrationSource source =
        s.pendingSource == CalibrationSource::None ? CalibrationSource::Manual : s.pendingSource;
    s.calOrigin = {source, s.pendingLabel, s.spectrumPath, timeOfDay()};
  }
  const std::string origin = calibrationOriginText(s);
  const std::string gain = gainText(s);
  const std::optional<std::uint32_t> colour =
      madeOnAnother(s) ? std::optional<std::uint32_t>(kOtherSpectrumColour) : std::nullopt;
  const ControlState* o = s.form1.find(kCalOriginLabel);
  const ControlState* g = s.form1.find(kGainLabel);
  if (o && g && o->caption == origin && o->foreColour == colour && g->caption == gain) return;
  s.form1[kCalOriginLabel].caption = origin;
  s.form1[kCalOriginLabel].foreColour = colour;
  s.form1[kGainLabel].caption = gain;
  s.notify("Form1");
}

void setGain(Session& s, float gain, GainSource source, const std::string& label) {
  s.gainFactor = gain;
  s.gainSource = source;
  s.gainLabel = label;
}

void erosites_Click(Session& s) {
  const DeskCaptions& c = deskCaptionsOf(s.langIndex);
  const std::string answer = s.ui().input(c.gainPrompt, c.gain);
  if (answer.empty()) return;  // Cancel, or nothing typed: the gain stays
  const std::optional<double> g = readTypedNumber(answer, s.numberMarks);
  if (!g) {
    s.ui().message(typedNumberRefusal(answer, c.gain) + ", az erősítés nem változott", Buttons::Ok);
    return;
  }
  // The gain scales channel windows: a positive single, no window wider
  // than the largest spectrum.
  if (!(*g > 0) || *g > 1000) {
    s.ui().message("az erősítés pozitív szám legyen, legfeljebb 1000: " + answer +
                       ", az erősítés nem változott",
                   Buttons::Ok);
    return;
  }
  setGain(s, static_cast<float>(*g), GainSource::Manual);
  trackCalibration(s);
}

}  // namespace spk::form1
