#include "core/calib/ecalbox.h"

#include <array>
#include <cmath>
#include <optional>

#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/locale_marks.h"

namespace spk::ecalbox {

namespace {

constexpr const char* kEnergyBoxes[] = {"Text1", "Text3", "Text5"};
constexpr const char* kChannelBoxes[] = {"Text2", "Text4", "Text6"};

constexpr const char* kUnchanged = ", a kalibráció nem változott";

// The six boxes read as numbers. A box of a row in use must hold one number
// (the locale's decimal mark or a point, never the leading part of a text);
// a box of a row not in use is disabled, and one that holds no number counts
// as 0. False, with `why` naming the box, when a box in use is refused.
bool readBoxes(const Session& s, const Window& w, std::array<double, 6>& v, std::string& why) {
  static const char* const kBoxes[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"};
  for (int k = 0; k < 6; ++k) {
    const std::string text = w.form.get(kBoxes[k]).caption;
    const std::optional<double> n = readTypedNumber(text, s.numberMarks);
    const int row = k / 2;
    if (!n && row < w.peakCount) {
      why = typedNumberRefusal(text, std::to_string(row + 1) + ". csúcs, " +
                                         (k % 2 == 0 ? "Energia" : "csúcs helye #"));
      return false;
    }
    v[static_cast<std::size_t>(k)] = n.value_or(0.0);
  }
  return true;
}

void enableRows(Window& w) {
  for (int row = 0; row < 3; ++row) {
    const bool used = row < w.peakCount;
    w.form[kEnergyBoxes[row]].enabled = used;
    w.form[kChannelBoxes[row]].enabled = used;
  }
}

bool finite(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

}  // namespace

std::string optionName(int index) { return "Option1(" + std::to_string(index) + ")"; }

std::string loadFormulaText(double aa, double bb, double cc, const NumberMarks& marks) {
  return "energia = " + generalFormat(cc, marks) + " * #^2 + " + generalFormat(aa, marks) +
         " * # + " + generalFormat(bb, marks);
}

std::string formulaText(double aa, double bb, double cc, const NumberMarks& marks) {
  std::string slope = aa != 0 ? Format(aa, "#.###", marks) + " * # " : std::string();
  std::string constant;
  if (bb != 0) {
    slope += " + ";
    constant = Format(bb, "#.###", marks);
  }
  std::string quadratic;
  if (cc != 0) {
    quadratic = Format(cc, "#e+###", marks) + " * #^2 ";
    if (!slope.empty() || !constant.empty()) quadratic = " + " + quadratic;
  }
  return "energia = " + slope + constant + quadratic;
}

void ensureCreated(Session& s, Window& w) {
  if (w.created) return;
  w.created = true;
  FormModel& f = w.form;
  f.title = "Form2";
  f.visible = false;
  f.enabled = true;
  f["Label1"].caption = "1. csúcs";
  f["Label2"].caption = "2. csúcs";
  f["Label3"].caption = "3. csúcs";
  f["Label4"].caption = "Energia";
  f["Label7"].caption = "csúcs helye #";
  f["Label5"].caption = "Enegiakalibráció";
  for (const char* box : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"})
    f[box].caption = "";
  f[optionName(0)].caption = "1 csúcsra";
  f[optionName(1)].caption = "2 csúcsra ";
  f[optionName(2)].caption = "3 csúcsra";
  w.option = {true, false, false};
  // The reference list is for reading; its entries are kept as one caption
  // per line.
  f["List1"].caption = "40K 1461 keV\n238U 609 keV\n232Th 2614 keV";
  f["Command1"].caption = "O.K.";
  f["Command2"].caption = "Bezár";
  f["Label6"].caption = loadFormulaText(s.aa, s.bb, s.cc, s.numberMarks);
  w.peakCount = 1;
  enableRows(w);
  s.list1.push_back("ecal " + generalFormat(s.langIndex));
  s.notify("Form1");
}

void alt2_Click(Session& s, Window& w) {
  ensureCreated(s, w);
  w.form.visible = true;
  w.form.enabled = true;
  s.notify("ecalbox");
}

void setText(Session& s, Window& w, const std::string& box, const std::string& text) {
  (void)s;
  w.form[box].caption = text;
}

void Option1_Click(Session& s, Window& w, int index) {
  if (index >= 0 && index < 3) {
    w.option = {false, false, false};
    w.option[static_cast<std::size_t>(index)] = true;
  }
  for (int i = 0; i < 3; ++i) {
    if (w.option[static_cast<std::size_t>(i)]) {
      w.peakCount = static_cast<std::int16_t>(i + 1);
      break;
    }
  }
  enableRows(w);
  s.notify("ecalbox");
}

void Command1_Click(Session& s, Window& w) {
  std::array<double, 6> v{};
  std::string why;
  if (!readBoxes(s, w, v, why)) {
    s.ui().message(why + kUnchanged, Buttons::Ok);
    return;
  }
  double e1 = v[0], c1 = v[1];
  double e2 = v[2], c2 = v[3];
  const double e3 = v[4], c3 = v[5];
  if (e2 != 0 && e2 < e1) {
    std::swap(e1, e2);
    std::swap(c1, c2);
  }

  double aa = 0, bb = 0, cc = 0;
  if (w.peakCount == 1) {
    if (c1 == 0) {
      s.ui().message("az 1. csúcs helye nem lehet 0, a kalibráció nem változott", Buttons::Ok);
      return;
    }
    aa = e1 / c1;
  } else if (w.peakCount == 2) {
    if (c2 == c1) return;  // two peaks at one channel: nothing changes
    aa = (e2 - e1) / (c2 - c1);
    bb = (e1 * c2 - e2 * c1) / (c2 - c1);
  } else if (w.peakCount == 3) {
    const double d = c1 * (c3 * c3 - c2 * c2) + c2 * (c1 * c1 - c3 * c3) + c3 * (c2 * c2 - c1 * c1);
    if (d == 0) {
      s.ui().message(
          "a három csúcs helye nem határoz meg másodfokú kalibrációt, a kalibráció nem változott",
          Buttons::Ok);
      return;
    }
    cc = (c1 * (e3 - e2) + c2 * (e1 - e3) + c3 * (e2 - e1)) / d;
    aa = (e1 * (c3 * c3 - c2 * c2) + e2 * (c1 * c1 - c3 * c3) + e3 * (c2 * c2 - c1 * c1)) / d;
    bb = e1 - aa * c1 - cc * c1 * c1;
  } else {
    return;
  }
  if (!finite(aa, bb, cc)) {
    s.ui().message("a kalibráció eredménye nem véges szám, a kalibráció nem változott",
                   Buttons::Ok);
    return;
  }
  form1::declareCalibration(s, CalibrationSource::Manual);
  s.aa = aa;
  s.bb = bb;
  s.cc = cc;
  w.form["Label6"].caption = formulaText(aa, bb, cc, s.numberMarks);
  s.notify("ecalbox");
}

void Command2_Click(Session& s, Window& w) {
  w.form.visible = false;
  w.form.enabled = false;
  s.notify("ecalbox");
}

}  // namespace spk::ecalbox

namespace spk::form1 {

namespace {

// One answer of linpar: empty (also Cancel) gives the default; any other
// answer must be one number, else it is refused with a message.
std::optional<double> askParameter(Session& s, const char* prompt, const char* title,
                                   const char* empty) {
  std::string answer = s.ui().input(prompt, title);
  if (answer.empty()) answer = empty;
  const std::optional<double> v = readTypedNumber(answer, s.numberMarks);
  if (!v)
    s.ui().message(typedNumberRefusal(answer, title) + ", a kalibráció nem változott",
                   Buttons::Ok, "paraméterek");
  return v;
}

}  // namespace

void linpar_Click(Session& s) {
  const std::optional<double> aa =
      askParameter(s, "a meredekség paraméter (tizedesponttal)", "aa", "1");
  if (!aa) return;
  const std::optional<double> bb =
      askParameter(s, "a konstans paraméter (tizedesponttal", "bb", "0");
  if (!bb) return;
  form1::declareCalibration(s, CalibrationSource::Manual);
  s.aa = *aa;
  s.bb = *bb;
  s.ui().message("aa=" + generalFormat(s.aa) + "   bb=" + generalFormat(s.bb), Buttons::Ok,
                 "paraméterek");
}

}  // namespace spk::form1
