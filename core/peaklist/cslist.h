#pragma once
// The peak list window "cslist" ("csucslista rajz"): reads a known-peak list
// "*.cs" from the working folder, turns every peak into a Gaussian of one
// common width (keV, from the scroll bar or the width box), adds them into
// the model `peakCurve` and hands it to the main plot as overlay slot 1,
// scaled so that the tallest peak reaches the shown maximum.
//
// One instance per run, created on first use (its load steps run then) and
// afterwards only shown and hidden. The main window's `csucslis` item, which
// would show it, stays disabled as start-up leaves it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/peaklist/peak_curve.h"
#include "core/peaklist/peaklist_file.h"
#include "core/session/form.h"
#include "core/session/session_fwd.h"

namespace spk::cslist {

constexpr const char* kWindowName = "cslist";
constexpr const char* kUncalibrated = "Csak kalibralt spektrumra tudom berajzolni a csucsokat!";
constexpr const char* kZeroWidth = "0 a szigma";
constexpr const char* kNoFileSelected = "Nincs kiválasztott csúcslista";
constexpr const char* kNoListRead = "Nincs beolvasott csúcslista";
// The scroll bar: width = value * step. Its start value is 15; 1..1000 in
// steps of 1 and pages of 10 give 0.01 .. 10 keV at the start step 0.01.
constexpr int kScrollMin = 1;
constexpr int kScrollMax = 1000;
constexpr int kScrollPage = 10;
constexpr int kScrollStart = 15;

struct ModelPeak {
  double energy = 0;  // keV, as read
  double height = 0;  // scaled: ymax * height / largest height
  float channel = 0;  // channelOfEnergy(energy), not rounded
  double sigma = 0;   // width in channels of the last model
};

class Window {
 public:
  // Creating the window runs its load steps.
  explicit Window(Session& s);

  // The main window's "Csúcslista" item: the window enabled and shown.
  void csucslis_Click();

  void Command1_Click();  // "Beolvas": read the selected list, build, show
  void File1_DblClick() { Command1_Click(); }
  void Command2_Click();  // "rajzol": rebuild with the current width, redraw
  void Command3_Click();  // "bezár": overlay off, window hidden, main plot redrawn
  void File1_Select(const std::string& name);
  // The person's changes of the scroll bar and the two boxes.
  void HScroll1_Change(int value);
  void Text1_Change(const std::string& text);
  void Text2_Change(const std::string& text);

  // The "*.cs" files File1 lists now (none before the list was prepared).
  std::vector<std::string> files() const;

  FormModel form;  // captions of Command1..3, Label1..3, Text1, Text2
  int scrollValue = 0;          // HScroll1
  bool filesPrepared = false;   // File1 has its folder and pattern
  std::string fileFolder;       // File1's folder (the working folder at load)
  std::string filePattern;      // "*.cs"
  std::string selectedFile;     // File1's selection, empty when none
  std::int16_t listPeakCount = 0;
  std::array<ModelPeak, kMaxListPeaks + 1> peaks{};  // 1..listPeakCount
  float widthStep = 0.01f;
  std::vector<float> peakCurve;  // the model, channels 0..30000

 private:
  void Form_Load();
  void buildModel();
  void setText1(const std::string& text);  // a program change: runs Text1's rules
  void setScroll(int value);               // a program change: runs the bar's rules
  void showStep();
  void changed();
  Session& s_;
  int depth_ = 0;  // nested change events
};

}  // namespace spk::cslist
