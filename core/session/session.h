#pragma once
// The shared state of the whole program: the spectrum store, overlays,
// calibration and width function, fit vectors and queues, result table,
// language, and the state of every window. One object, created at start-up
// (the constructor runs the main window's start-up sequence).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/draw/display_list.h"
#include "core/draw/plot_axes.h"
#include "core/session/calibration.h"
#include "core/session/file_info.h"
#include "core/session/form.h"
#include "core/session/ui.h"
#include "core/text/format.h"

namespace spk {

class Session;

constexpr int kMaxChannel = 30000;     // spectrum store: channels 0..30000
constexpr int kOverlaySlots = 10;      // overlay store: slots 0..10
constexpr int kMaxFitWindows = 100;    // fitWindows: records 1..100
constexpr int kMaxResults = 100;       // fitResults: records 1..100
constexpr int kFitParams = 20;         // fitPar, fitErr, fitDeriv, paramFree: 0..20
constexpr int kMaxJobLines = 100;      // line tables of analysis jobs: 1..100

// One queued fit window and the results of its latest fit.
struct FitWindowRecord {
  std::int16_t lo = 0;
  std::int16_t hi = 0;
  std::array<float, 4> par{};     // 1 area, 2 sigma (channels), 3 centroid
  std::array<float, 4> parErr{};  // errors of par 1..3
  float netArea = 0;
  float netAreaErr = 0;
  float sigmaKeV = 0;
  std::string name;
  std::int16_t fitMode = 0;
  float energy = 0;  // nominal line energy, keV
};

// One stored peak result: entries 1..3 area, sigma, centroid; 5..7 their
// errors; 8, 9 net area and its uncertainty; 10 sigma in keV.
using FitResultRecord = std::array<float, 11>;

// What the last driver fit reported, beyond the records (status line, command line).
struct LastFitInfo {
  bool fitted = false;  // false when the window was refused
  double redChi2 = 0;
  int status = 0;
  int iterations = 0;
  int lo = 0, hi = 0;
  double netArea = 0, netAreaErr = 0;
  double sigmaKeV = 0;
};

// State of the file chooser window "Dialog" that outlives its showing.
struct ChooserState {
  std::array<std::string, 5> typeNames{};  // 1..4 = "spm", "mca", "xds", "spe;chn;n42;iec;csv"
  std::string pattern = "*.spm";           // pattern of File1
  int comboIndex = -1;                     // selected position of Combo1
  std::string drive;                       // Drive1
  std::string folder;                      // Dir1 path (no trailing separator unless root)
  std::string selectedFile;                // selection in File1, empty when none
  // The folder of the spectrum read last, until the chooser is moved: the
  // next opening starts there, so a spectrum read from elsewhere (the
  // command line, a typed name) brings the chooser to its folder.
  std::string spectrumFolder;
};

// ---- the named parts of the shared state. Each is a plain value holding the
// system's field names; Session derives from all of them, so s.aa, s.xmin,
// s.fitWindows, ... read as before, and a calculation takes only the part it
// needs (a const Calibration&, a const SpectrumStore&) and is handed a Session.

// Count of channel ch of a store of channels 0..30000 (the spectrum, an
// overlay); 0 outside it, so that drawing a range at the edge never reads past
// the store.
inline std::int32_t countOrZero(const std::int32_t* store, long ch) {
  return (ch < 0 || ch > kMaxChannel) ? 0 : store[ch];
}

// The spectrum store: channel counts 0..30000 and what the read brought along.
struct SpectrumStore {
  std::vector<std::int32_t> spectrumCounts;  // channel 0..30000
  std::int32_t channelCount = 0;
  std::int16_t channelCountShort = 0;
  std::string fileType;
  SpectrumFileInfo fileInfo;  // format, own calibration and times of the file read last
  // Text1 + Text2 of the file the store holds (set by a read that was
  // committed), so a job knows whether the spectrum shown is the one it names.
  std::string spectrumPath;
  float gainFactor = 1.0f;
  int spectrumLoaded = 0;

  // Count of a channel; 0 for a channel outside the store (negative, beyond
  // 30000, not a number), so a window or a fitted peak at the edge of the
  // spectrum never reads past it.
  std::int32_t countAt(double ch) const {
    if (!(ch >= 0) || ch > kMaxChannel || ch >= static_cast<double>(spectrumCounts.size()))
      return 0;
    return spectrumCounts[static_cast<std::size_t>(ch)];
  }
};

// Overlay store: overlaySpectra(slot, channel) for slot 0..10, channel 0..30000.
struct Overlays {
  std::vector<std::int32_t> overlaySpectraStore;
  std::int32_t& overlaySpectra(int slot, int channel) {
    return overlaySpectraStore[static_cast<std::size_t>(slot) * (kMaxChannel + 1) + channel];
  }
  std::int32_t overlaySpectra(int slot, int channel) const {
    return overlaySpectraStore[static_cast<std::size_t>(slot) * (kMaxChannel + 1) + channel];
  }
  int overlayCount = 0;
  std::array<double, kOverlaySlots + 1> overlayScale{};
};

// The fit: the parameter vectors of the latest fit, the queue of fit windows,
// the result table and the peak list counter of the fit inspection window.
struct FitState {
  std::array<double, kFitParams + 1> fitPar{};
  std::array<double, kFitParams + 1> fitErr{};
  std::array<double, kFitParams + 1> fitDeriv{};  // written by gaussModelDerivs only
  std::array<std::int16_t, kFitParams + 1> paramFree{};
  std::array<std::string, 6> stopReasonText{};

  std::array<FitWindowRecord, kMaxFitWindows + 1> fitWindows{};
  std::int16_t windowIndex = 0;
  std::int16_t windowCount = 0;
  std::int16_t peakCalMode = 0;
  std::array<FitResultRecord, kMaxResults + 1> fitResults{};
  std::int16_t resultCount = 0;
  std::int16_t cancelFlag = 0;
  LastFitInfo lastFit;

  std::int16_t peakListCounter = 0;
  std::string lastPeakListName;
};

// Analysis jobs: the job file and how its lines are run.
struct JobState {
  std::int16_t lineCount = 1;
  std::int16_t displayMode = 1;
  std::string jobFolder;
  std::string jobFileName;
  // Line tables of the jobs (1..100) and the line-list form (0 "vonal", 1
  // "vonal2"); they stay as a job leaves them for the next one.
  std::array<float, kMaxJobLines + 1> lineEnergy{};
  std::array<float, kMaxJobLines + 1> lineEfficiency{};
  std::array<float, kMaxJobLines + 1> lineYield{};
  std::array<double, kMaxJobLines + 1> baseEfficiency{};
  std::array<float, kMaxJobLines + 1> attenuation{};
  int lineListForm = 0;
};

// The language and its caption tables.
struct Language {
  std::int16_t langIndex = 1;
  std::array<std::array<std::string, 32>, 11> captionTable{};
  std::array<std::array<std::string, 1>, 11> extensionsLabel{};
};

// The main window's plot: shown range, vertical scale, markers, the drawing.
struct MainPlot {
  float ymax = 0;  // the largest count shown by the latest drawing (main plot or fit window)
  double xmin = 0, xmax = 0;
  double yZoom = 1;
  double marker1 = 10, marker2 = 4000;
  std::int16_t mouseChannel = 0;
  double line1X = 10, line2X = 4000;  // positions of the marker line objects
  bool logScale = false;              // counts on a logarithmic scale ("log")
  DisplayList picture1;               // main plot
  PlotAxes picture1Axes;              // axes around the main plot
};

// The windows' models and the state of the file chooser.
struct Windows {
  FormModel form1;     // main window "Spektrumok kiértékelése"
  FormModel dialog;    // file chooser "Adatfile beolvasás"
  FormModel dialog1;   // fit inspection window "Illesztés eredménye"
  bool dialog1Created = false;
  DisplayList dialog1Picture;      // plot of the fit inspection window
  PlotAxes dialog1Axes;            // axes around the fit window's plot
  std::vector<std::string> list1;  // lines of the main window's list box
  ChooserState chooser;
};

// What the core needs from outside: the person (Ui) and the wiring of the
// analysis job. Not state: reset() keeps it.
class Services {
 public:
  explicit Services(Ui* ui) : ui_(ui ? ui : &silent_) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Ui& ui() { return *ui_; }
  void setUi(Ui* ui) { ui_ = ui ? ui : &silent_; }
  // Tell the views that a window's model changed.
  void notify(const std::string& window) { ui_->changed(window); }

  // The analysis job started when the chooser confirms a "*.ana" file; set by
  // whoever provides the job run.
  std::function<void(Session&)> analizis;

  // Number marks of the windows' number patterns: the C marks unless the
  // desktop program sets its user's locale here. An input of the run, like
  // the Ui.
  NumberMarks numberMarks;

 private:
  Ui* ui_;
  SilentUi silent_;
};

// The shared state of the program, with the start-up sequence as its
// constructor. Not copyable: it is the one state the windows and the Ui port
// point at; a calculation that needs a scratch state copies a part instead.
class Session : public Services,
                public SpectrumStore,
                public Calibration,
                public Overlays,
                public FitState,
                public JobState,
                public Language,
                public MainPlot,
                public Windows {
 public:
  explicit Session(Ui* ui = nullptr);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the main window's start-up sequence again on a zeroed state.
  void reset();
  // "Vége": asks the current language's question (Yes/No); Yes ends the program.
  void progvege_Click();
  // Closing the main window ends the program without a question.
  void Form_Unload();
  bool ended = false;

 private:
  void buildForm1();
};

}  // namespace spk
