#pragma once
// The efficiency calibration window: the calibration source's spectrum, its
// certificate and a background chosen, the evaluation run, its points shown
// in a table and a picture (efficiency_plot.h), and the efficiency file saved.
// The model holds what the window shows; the Qt view copies it onto the
// widgets of the same object names and forwards the person's doings here.
#include <optional>
#include <string>
#include <vector>

#include "core/activity/efficiency_evaluation.h"
#include "core/activity/efficiency_plot.h"
#include "core/i18n/efficiency_captions.h"
#include "core/session/form.h"
#include "core/session/session_fwd.h"
#include "core/text/format.h"

namespace spk::effwin {

// The window's name in the change marks, and its menu item in "Ecal".
inline constexpr const char* kWindowName = "efficiencyWindow";
inline constexpr const char* kMenuItem = kEfficiencyItem;

// Object names of the controls.
inline constexpr const char* kSpectrum = "effSpectrum";
inline constexpr const char* kCertificate = "effCertificate";
inline constexpr const char* kBackground = "effBackground";
inline constexpr const char* kSpectrumBrowse = "effSpectrumBrowse";
inline constexpr const char* kCertificateBrowse = "effCertificateBrowse";
inline constexpr const char* kBackgroundBrowse = "effBackgroundBrowse";
inline constexpr const char* kCalibration = "effCalibration";
inline constexpr const char* kBackgroundCalibration = "effBackgroundCalibration";
inline constexpr const char* kWidth = "effWidth";
inline constexpr const char* kDegree = "effDegree";
inline constexpr const char* kZone = "effZone";
inline constexpr const char* kRecalibrate = "effRecalibrate";
inline constexpr const char* kCompute = "effCompute";
inline constexpr const char* kSave = "effSave";
inline constexpr const char* kSavePicture = "effSavePicture";
inline constexpr const char* kClose = "effClose";
inline constexpr const char* kPoints = "effPoints";    // the table of points
inline constexpr const char* kSummary = "effSummary";  // chi2/nu, degree, range
inline constexpr const char* kNotes = "effNotes";      // what the evaluation said besides
inline constexpr const char* kPlot = "effPlot";
// The caption beside a text box: its name with "Label".
std::string labelOf(const std::string& box);

// The text boxes, in the window's order.
inline constexpr const char* kBoxes[] = {kSpectrum, kCertificate, kBackground, kCalibration,
                                         kBackgroundCalibration, kWidth, kDegree, kZone};

struct Window {
  FormModel form;  // title, captions; a text box's caption is its text
  int lang = 0;    // the language of the captions; 0 before the first
  bool recalibrate = false;
  std::string program = "spektrum";  // name and version written into the file
  std::optional<EfficiencyEvaluation> result;  // the last computation that made a curve
  std::vector<std::string> headers;            // the table's columns
  std::vector<std::vector<std::string>> rows;  // one per line of the certificate's nuclides
  std::vector<bool> rowUsed;                   // whether each row's point made the curve
  AxesFrame frame;                             // the plot's size and font
  EfficiencyPlot plot;
};

// Shows the window (the menu item), with the session's language.
void open(Session& s, Window& w);
// "Bezár" and the window's frame: hides it; what it holds stays.
void close(Session& s, Window& w);
// The captions in the session's language, when they are in another.
void followLanguage(Session& s, Window& w);
// A text typed in one of the boxes, or a file chosen with a browse button.
void setText(Session& s, Window& w, const std::string& box, const std::string& text);
void setRecalibrate(Session& s, Window& w, bool on);
// The plot's size and font changed: drawn again for them.
void setFrame(Session& s, Window& w, const AxesFrame& frame);

// The request the boxes make; empty why when sound. Numbers take the decimal
// point; AA,BB,CC and SLOPE,CONST are separated by commas, semicolons or blanks.
std::string requestOf(const Window& w, EfficiencyRequest& out);

// "Számolás": the evaluation of the files named. A refusal says why in a
// message box and leaves the previous result shown.
bool compute(Session& s, Window& w);
// "Hatásfokfájl mentése…": the last result's efficiency file to path; false
// after a message when there is none or it cannot be written.
bool save(Session& s, Window& w, const std::string& path);
// What the plot shows as SVG, the size of its frame.
std::string pictureSvg(const Window& w);

}  // namespace spk::effwin
