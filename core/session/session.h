#pragma once
// The shared state of the whole program: the spectrum store, overlays,
// calibration and width function, fit vectors and queues, result table,
// language, and the state of every window. One object, created at start-up
// (the constructor runs the main window's start-up sequence).
#include "core/session/calibration.h"
#include "core/session/calibration_origin.h"
#include "core/session/fit_state.h"
#include "core/session/job_state.h"
#include "core/session/main_plot.h"
#include "core/session/services.h"
#include "core/session/spectrum_store.h"
#include "core/session/windows.h"

namespace spk {

// The named parts of the shared state each have their own header, so code
// that needs one part includes that part alone. Each is a plain value holding
// the system's field names; Session derives from all of them, so s.aa, s.xmin,
// s.fitWindows, ... read as before, and a calculation takes only the part it
// needs (a const Calibration&, a const SpectrumStore&) and is handed a Session.

// The shared state of the program, with the start-up sequence as its
// constructor. Not copyable: it is the one state the windows and the Ui port
// point at; a calculation that needs a scratch state copies a part instead.
class Session : public Services,
                public SpectrumStore,
                public Calibration,
                public CalibrationNotes,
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

  // Tell the Ui each window marked changed (notify), once, and forget the
  // marks. Called by the views at the end of each event and before a modal
  // box opens. A copy that changes a model again is flushed by another pass;
  // a flush reached from inside a flush (a box opened by a copy) returns at
  // once, the outer one delivers the marks.
  void flushChanges();
  bool flushingChanges() const { return flushing_; }

 private:
  void buildForm1();
  bool flushing_ = false;
};

}  // namespace spk
