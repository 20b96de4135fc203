#pragma once
// The windows' models and the file chooser's state that outlives its showing.
// A part of the shared state (see session.h).
#include <array>
#include <string>
#include <vector>

#include "core/draw/display_list.h"
#include "core/draw/plot_axes.h"
#include "core/session/form.h"

namespace spk {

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

  // Windows whose model changed since the views last copied them, each once,
  // in the order first marked. The core only marks; the views copy at the end
  // of each event (Session::flushChanges), so a window is copied once per
  // event however many steps of the event changed it.
  std::vector<std::string> changedWindows;
  void notify(const std::string& window) {
    for (const std::string& w : changedWindows)
      if (w == window) return;
    changedWindows.push_back(window);
  }
};

}  // namespace spk
