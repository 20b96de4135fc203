#include "core/peaklist/cslist.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "core/fit/calibration.h"
#include "core/io/chooser.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/files.h"
#include "core/session/platform.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/locale_marks.h"
#include "core/text/rounding.h"

namespace spk::cslist {

namespace {

// Change events that set each other (box -> bar -> box) settle in one or two
// rounds; this bound only stops a step size that would make them alternate.
constexpr int kMaxDepth = 8;

// A 32-bit width or step as its box shows it: seven significant digits at
// most (what a 32-bit value holds), so 30 * 0.01 reads 0.3 and not
// 0.29999998, with the locale's decimal mark.
std::string boxText(float v, const NumberMarks& marks) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v),
                               std::chars_format::general, 7);
  double d = v;
  std::from_chars(buf, r.ptr, d);
  return generalFormat(d, marks);
}

}  // namespace

Window::Window(Session& s) : s_(s) {
  form.title = "csucslista rajz";
  form.visible = false;
  form.enabled = true;
  form["Command1"].caption = "Beolvas";
  form["Command2"].caption = "rajzol";
  form["Command3"].caption = "bezár";
  form["Label1"].caption = "szigma =";
  form["Label2"].caption = "";
  form["Label3"].caption = "step =";
  form["Text1"].caption = "";
  form["Text2"].caption = "0.01";
  peakCurve.assign(kMaxChannel + 1, 0.0f);
  Form_Load();
}

void Window::Form_Load() {
  // Every peak gets the same width: the width function becomes the constant.
  s_.widthSlope = 0;
  widthStep = 0.01f;
  scrollValue = kScrollStart;
  s_.widthConst = static_cast<float>(0.01 * kScrollStart);
  form["Text1"].caption = boxText(s_.widthConst, s_.numberMarks);
  form["Text2"].caption = boxText(widthStep, s_.numberMarks);
  showStep();
  if (s_.aa == 1 && s_.bb == 0) {
    s_.ui().message(kUncalibrated);
    changed();
    return;
  }
  filesPrepared = true;
  filePattern = "*.cs";
  fileFolder = s_.form1.get("Text1").caption;
  s_.list1.push_back("cs " + std::to_string(s_.langIndex));
  s_.notify("Form1");
  changed();
}

void Window::csucslis_Click() {
  form.enabled = true;
  form.visible = true;
  changed();
}

std::vector<std::string> Window::files() const {
  if (!filesPrepared) return {};
  return filesMatching(fileFolder, filePattern);
}

void Window::File1_Select(const std::string& name) {
  selectedFile = name;
  changed();
}

void Window::showStep() {
  form["Label3"].caption = "= " + Format(scrollValue, "###", s_.numberMarks) + " * step ->";
}

void Window::changed() { s_.notify(kWindowName); }

// ---- the scroll bar and the two boxes

void Window::setScroll(int value) {
  if (value == scrollValue) return;  // no change, no event
  HScroll1_Change(value);
}

void Window::setText1(const std::string& text) {
  if (form.get("Text1").caption == text) return;
  Text1_Change(text);
}

void Window::HScroll1_Change(int value) {
  if (depth_ >= kMaxDepth) return;
  ++depth_;
  scrollValue = std::clamp(value, kScrollMin, kScrollMax);
  s_.widthConst = static_cast<float>(scrollValue * static_cast<double>(widthStep));
  showStep();
  setText1(Format(s_.widthConst, "##0.###", s_.numberMarks));
  --depth_;
  changed();
}

void Window::Text1_Change(const std::string& text) {
  form["Text1"].caption = text;
  if (depth_ >= kMaxDepth) return;
  ++depth_;
  // Every step may fail; what was set before the failure stays, silently.
  if (const auto v = readTypedNumber(text, s_.numberMarks)) {
    const double w = *v;
    if (std::fabs(w) <= FLT_MAX) {
      s_.widthConst = static_cast<float>(w);
      const double steps = static_cast<double>(s_.widthConst) / widthStep;
      if (std::isfinite(steps) && steps >= kScrollMin - 0.5 && steps <= kScrollMax + 0.5) {
        const int value = toInt32(steps);
        if (value >= kScrollMin && value <= kScrollMax) {
          setScroll(value);
          showStep();
        }
      }
    }
  }
  --depth_;
  changed();
}

void Window::Text2_Change(const std::string& text) {
  form["Text2"].caption = text;
  const auto v = readTypedNumber(text, s_.numberMarks);
  if (!v || !(*v > 0) || *v > FLT_MAX || static_cast<float>(*v) == 0.0f) {
    changed();
    return;
  }
  widthStep = static_cast<float>(*v);
  const float width = static_cast<float>(scrollValue * static_cast<double>(widthStep));
  setText1(boxText(width, s_.numberMarks));
  changed();
}

// ---- reading a list and drawing it

void Window::Command1_Click() {
  if (!filesPrepared || selectedFile.empty()) {
    s_.ui().message(kNoFileSelected);
    return;
  }
  // The list comes from the folder File1 shows, where it was picked.
  std::string folder = fileFolder;
  if (!folder.empty() && folder.back() != platform::kSeparator) folder += platform::kSeparator;
  std::string data, why;
  if (!readWholeFile(folder + selectedFile, data, &why)) {
    s_.ui().message(why);
    return;
  }
  const PeakListText list = parsePeakList(data);
  if (list.truncated) s_.ui().message(kTooManyPeaks);
  if (!list.ok) {
    s_.ui().message(list.why);
    return;
  }
  // Heights relative to the largest, which is sought from -100 on: a list of
  // heights all at -100 or below is scaled by ymax / -100 and points down.
  double m = -100;
  for (const ListedPeak& p : list.peaks)
    if (p.height > m) m = p.height;
  if (m == 0) {
    s_.ui().message("a csúcsok legnagyobb magassága 0, nincs mihez méretezni");
    return;
  }
  listPeakCount = static_cast<std::int16_t>(list.peaks.size());
  for (int k = 1; k <= listPeakCount; ++k) {
    const ListedPeak& p = list.peaks[static_cast<std::size_t>(k - 1)];
    ModelPeak& q = peaks[static_cast<std::size_t>(k)];
    q.energy = p.energy;
    q.height = s_.ymax * p.height / m;
    q.channel = channelOfEnergy(s_, p.energy);
    q.sigma = 0;
  }
  form["Label2"].caption = list.title;
  buildModel();
  s_.overlayCount = 1;
  form1::rajzolfgv(s_);
  changed();
}

void Window::buildModel() {
  std::vector<CurvePeak> in;
  in.reserve(static_cast<std::size_t>(listPeakCount));
  for (int k = 1; k <= listPeakCount; ++k) {
    ModelPeak& p = peaks[static_cast<std::size_t>(k)];
    if (p.channel == kNoChannel) {
      // No channel has this energy: the peak lies outside the calibration
      // and, like a peak beyond the spectrum's end, draws nothing.
      p.sigma = 0;
      in.push_back({p.channel, 0.0, 1.0});
      continue;
    }
    // The width in keV turned into channels with the calibration's slope at the peak.
    p.sigma = sigmaAt(s_, p.energy) / (s_.aa + 2 * s_.cc * p.channel);
    in.push_back({p.channel, p.height, p.sigma});
  }
  const int last = s_.channelCountShort;
  const PeakCurveResult curve = ::spk::cslist::peakCurve(in, last);
  for (int k : curve.zeroWidth) {
    (void)k;
    s_.ui().message(kZeroWidth);
  }
  for (int k : curve.noWidth) {
    s_.ui().message("a(z) " + generalFormat(peaks[static_cast<std::size_t>(k + 1)].energy) +
                    " keV csúcs szélessége nem számolható: a kalibráció meredeksége ott 0");
  }
  std::fill(peakCurve.begin(), peakCurve.end(), 0.0f);
  std::copy(curve.values.begin(), curve.values.end(), peakCurve.begin());
  for (int i = 1; i < static_cast<int>(curve.values.size()); ++i)
    s_.overlaySpectra(1, i) = toInt32(peakCurve[static_cast<std::size_t>(i)]);
}

void Window::Command2_Click() {
  // The model is rebuilt from the list in memory; with no list read there is
  // nothing to rebuild, and overlay slot 1 keeps what it shows.
  if (listPeakCount < 1) {
    s_.ui().message(kNoListRead);
    return;
  }
  buildModel();
  form1::rajzolfgv(s_);
  changed();
}

void Window::Command3_Click() {
  s_.overlayCount = 0;
  form.enabled = false;
  form.visible = false;
  form1::rajzolfgv(s_);
  changed();
}

}  // namespace spk::cslist
