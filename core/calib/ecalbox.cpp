#include "core/calib/ecalbox.h"

#include <cmath>

#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/val.h"

namespace spk::ecalbox {

namespace {

constexpr const char* kEnergyBoxes[] = {"Text1", "Text3", "Text5"};
constexpr const char* kChannelBoxes[] = {"Text2", "Text4", "Text6"};

double boxValue(const Window& w, const char* name) {
  auto it = w.form.controls.find(name);
  return it == w.form.controls.end() ? 0.0 : Val(it->second.caption);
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

std::string loadFormulaText(double aa, double bb, double cc) {
  return "energia = " + generalFormat(cc) + " * #^2 + " + generalFormat(aa) + " * # + " +
         generalFormat(bb);
}

std::string formulaText(double aa, double bb, double cc) {
  std::string slope = aa != 0 ? Format(aa, "#.###") + " * # " : std::string();
  std::string constant;
  if (bb != 0) {
    slope += " + ";
    constant = Format(bb, "#.###");
  }
  std::string quadratic;
  if (cc != 0) {
    quadratic = Format(cc, "#e+###") + " * #^2 ";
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
  f["Label6"].caption = loadFormulaText(s.aa, s.bb, s.cc);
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
  double e1 = boxValue(w, "Text1"), c1 = boxValue(w, "Text2");
  double e2 = boxValue(w, "Text3"), c2 = boxValue(w, "Text4");
  const double e3 = boxValue(w, "Text5"), c3 = boxValue(w, "Text6");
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
  s.aa = aa;
  s.bb = bb;
  s.cc = cc;
  w.form["Label6"].caption = formulaText(aa, bb, cc);
  s.notify("ecalbox");
}

void Command2_Click(Session& s, Window& w) {
  w.form.visible = false;
  w.form.enabled = false;
  s.notify("ecalbox");
}

}  // namespace spk::ecalbox

namespace spk::form1 {

void linpar_Click(Session& s) {
  std::string a = s.ui().input("a meredekség paraméter (tizedesponttal)", "aa");
  if (a.empty()) a = "1";
  const double aa = Val(a);
  std::string b = s.ui().input("a konstans paraméter (tizedesponttal", "bb");
  if (b.empty()) b = "0";
  const double bb = Val(b);
  // A number beyond the double range reads as infinity; no calibration is
  // made of that.
  if (!std::isfinite(aa) || !std::isfinite(bb)) {
    s.ui().message("a paraméter nem véges szám, a kalibráció nem változott", Buttons::Ok,
                   "paraméterek");
    return;
  }
  s.aa = aa;
  s.bb = bb;
  s.ui().message("aa=" + generalFormat(s.aa) + "   bb=" + generalFormat(s.bb), Buttons::Ok,
                 "paraméterek");
}

}  // namespace spk::form1
