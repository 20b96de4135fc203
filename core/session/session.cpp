#include "core/session/session.h"

#include "core/i18n/captions.h"
#include "core/session/platform.h"

namespace spk {

Session::Session(Ui* ui) : Services(ui) { reset(); }

void Session::reset() {
  // Every part starts from its zeroed value; the start-up sequence then sets
  // its values. The services (Ui, job wiring) are kept.
  static_cast<SpectrumStore&>(*this) = SpectrumStore{};
  static_cast<Calibration&>(*this) = Calibration{};
  static_cast<CalibrationNotes&>(*this) = CalibrationNotes{};
  static_cast<Overlays&>(*this) = Overlays{};
  static_cast<FitState&>(*this) = FitState{};
  static_cast<JobState&>(*this) = JobState{};
  static_cast<Language&>(*this) = Language{};
  static_cast<MainPlot&>(*this) = MainPlot{};
  static_cast<Windows&>(*this) = Windows{};
  ended = false;

  spectrumCounts.assign(kMaxChannel + 1, 0);
  overlaySpectraStore.assign(static_cast<std::size_t>(kOverlaySlots + 1) * (kMaxChannel + 1), 0);

  aa = 1;
  bb = 0;
  cc = 0;
  widthSlope = 1.0f;
  widthConst = 0.0f;
  yZoom = 1;
  for (int k = 1; k <= kOverlaySlots; ++k) overlayScale[k] = 1.0;
  overlayCount = 0;
  spectrumLoaded = 0;
  resultCount = 0;
  displayMode = 1;
  lineCount = 1;
  picture1.setScale(0, 100, 4096, -100);
  line1X = 10;
  line2X = 4000;
  marker1 = 10;
  marker2 = 4000;
  for (int k = 1; k <= kFitParams; ++k) paramFree[k] = 1;
  stopReasonText[2] = "minden DA<eps";
  stopReasonText[3] = "rossz felé indult";
  stopReasonText[4] = "chi2 beállt";
  stopReasonText[5] = "maxiter";
  gainFactor = 1.0f;

  // The file chooser is created now: its type list, the type "*.mca" selected
  // (langIndex is still 0, so no label yet), and it starts at the drive root
  // and the user's home folder (the system's "c:\").
  // The fourth type reads whichever of the other detectors' formats the file is.
  chooser.typeNames = {"", "spm", "mca", "xds", "spe;chn;n42;iec;csv"};
  chooser.comboIndex = 1;
  chooser.pattern = "*.mca";
  fileType = "mca";
  chooser.drive = platform::rootDrive();
  chooser.folder = platform::homeFolder();
  dialog.title = "Adatfile beolvasás";
  dialog.visible = false;
  dialog["Combo1"].caption = "*.mca";
  dialog["Text1"].caption = "";
  dialog["OKButton"].caption = "OK";
  dialog["CancelButton"].caption = "Cancel";
  dialog["Label1"].caption = "";

  buildForm1();
  form1["csucslis"].enabled = false;  // nothing enables the peak list item again

  langIndex = 1;
  for (int lang = 1; lang <= kLanguages; ++lang) {
    captionTable[lang] = captionsOf(lang);
    extensionsLabel[lang][0] = extensionsLabelOf(lang);
  }
  // The calibration's and the gain's lines, as start-up leaves them; the
  // start-up's own marks stay as they were.
  const std::size_t marked = changedWindows.size();
  form1::trackCalibration(*this);
  changedWindows.resize(marked);
}

void Session::flushChanges() {
  if (flushing_) return;
  flushing_ = true;
  struct Guard {
    bool& on;
    ~Guard() { on = false; }
  } guard{flushing_};
  // Whatever the event did to the calibration is noticed here, once.
  form1::trackCalibration(*this);
  // A view that marks its own window while copying it would otherwise flush
  // for ever; what is left after a few passes waits for the next event.
  constexpr int kPasses = 4;
  for (int pass = 0; pass < kPasses && !changedWindows.empty(); ++pass) {
    std::vector<std::string> names;
    names.swap(changedWindows);
    for (const std::string& w : names) ui().changed(w);
  }
}

void Session::progvege_Click() {
  const int lang = (langIndex >= 0 && langIndex <= 10) ? langIndex : 1;
  if (ui().message(captionTable[lang][30], Buttons::YesNo) == Answer::Yes) Form_Unload();
}

void Session::Form_Unload() {
  ended = true;
  ui().quit();
}

void Session::buildForm1() {
  FormModel& f = form1;
  f.title = "Spektrumok kiértékelése";
  f.visible = true;
  struct Item {
    const char* name;
    const char* caption;
  };
  static constexpr Item items[] = {
      {"adatok", "Adatok"},
      {"adatbe", "file beolvasás"},
      {"ohfilebe", "összehasonlító file Be"},
      {"enerfit", "Ecal"},
      {"linpar", "lineáris paraméterek megadása "},
      {"alt2", "általános 1-2-3 csúcsra"},
      {"uecal", "U-Th-K"},
      {"uthcal", "U-Th"},
      {"csakuran", "U"},
      {"thkecal", "Th-K"},
      {"annk", "K-511"},
      {"europiumst", "Eu152"},
      {"mutasd", "mutasd"},
      {"nfsc", "Amptek XRF"},
      {"fajlkal", "a fájl kalibrációja"},
      {"fit1g", "Fit1"},
      {"cster", "Cézium"},
      {"egygausfit", "Manual-cal"},
      {"egygausnocal", "Manual-csatona"},
      {"csucslis", "Csúcslista"},
      {"fileanal", "Ana-File"},
      {"nyelvek", "Nyelv"},
      {"hung", "magyar"},
      {"ang", "angol"},
      {"portu", "portugál"},
      {"swahil", "szuahéli"},
      {"espan", "spanyol"},
      {"russn", "orosz"},
      {"arabic", "arabic"},
      {"helpk", "Help"},
      {"anahelp", "anafile"},
      {"progvege", "Vége"},
      {"Command1", "X Nagyítás"},
      {"Command2", "Teljes spektrum"},
      {"Command3", "ymax/2"},
      {"Command4", "Auto"},
      {"Command5", "ymax*2"},
      {"Command6", "köv->"},
      {"Command7", "<- köv"},
      {"Command8", "köv++>"},
      {"Command9", "<++köv"},
      {"Command10", "uránsor"},
      {"Command11", "Saját mappa"},
      {"Command12", ""},
      {"Command13", ""},
      {"Command14", ""},
      {"Command15", ""},
      {"Command16", ""},
      {"Command17", ""},
      {"Command18", ""},
      {"Text1", "adatfile?-> Adatok"},
      {"Text2", ""},
      {"Label1", ""},
      {"Label2", ""},
      {"Label3", "Y skála"},
      {"Label4", ""},
      {"Label5", ""},
      {"Label6", "ymax"},
      {"Label7", ""},
      {"Label8", ""},
      {"Label9", "nfscale ="},
  };
  for (const Item& it : items) f[it.name].caption = it.caption;
  // The marker lines are hidden until a double-click on the window background.
  f["Line1"].visible = false;
  f["Line2"].visible = false;
  // Their channel labels appear with them, the first time (hiding the lines
  // later leaves the labels).
  f["Label1"].visible = false;
  f["Label2"].visible = false;
}

}  // namespace spk
