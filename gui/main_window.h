#pragma once
// The main window "Form1": menus, buttons, text boxes, labels, the plot and
// the list box. It forwards every event to the core and copies the core's
// model of the window back onto the widgets.
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/session/session_fwd.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace spk {
struct JobRun;
}

namespace spk::gui {

class ChooserDialog;
class EcalDialog;
class EfficiencyDialog;
class QcDialog;
class FitDialog;
class PeakListDialog;
class PeakTableDialog;
class PlotWidget;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(Session& session, QWidget* parent = nullptr);

  // Copy the model of one window onto its widgets: "Form1" is this window,
  // "Dialog" the file chooser, "Dialog1" the fit window, others as registered.
  void refresh(const std::string& window);
  // Let another window be refreshed by name (created lazily by make).
  void registerWindow(const std::string& name, std::function<void()> sync);

  Session& session() { return s_; }
  // How many times the main window's model has been copied onto it.
  int form1Syncs() const { return form1Syncs_; }
  // The object names the window's handler tables connect, and those of them
  // that no control of that name took (empty when all are wired).
  QStringList handledControls() const { return handled_; }
  QStringList unwiredControls() const;
  // The files of "Legutóbbi fájlok", newest first (this run's).
  QStringList recentFiles() const { return recent_; }
  PlotWidget* plot() const { return plot_; }
  // "Kép mentése…" without asking: writes what the plot shows to path (PNG
  // or SVG by the extension); false after a message when it was not written.
  bool savePicture(const QString& path);
  // "Jelentés mentése…" without asking: the report of the last job run in
  // this window to path; false after a message when it was not written (or
  // no job has run).
  bool saveReport(const QString& path);
  // Where the file dialog proposes the report: the job's name with ".html"
  // in the job's folder.
  QString defaultReportPath() const;
  // The single instances, created on first use; null while being created.
  ChooserDialog* chooserDialog();
  FitDialog* fitDialog();
  // The peak list window; the first call creates it, which runs its load.
  PeakListDialog* peakListDialog();
  EcalDialog* ecalDialog();
  // The efficiency calibration window, created on first use.
  EfficiencyDialog* efficiencyDialog();
  // The peak table of "Csúcskeresés", created when first shown.
  PeakTableDialog* peakTableDialog();
  QcDialog* qcDialog();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A spectrum or job file dropped on the window is opened or run.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void buildMenus();
  void addShortcuts();
  // The recent files of "Adatok": newest first, at most kRecentCount.
  void rememberRecent(const QString& path);
  void fillRecentMenu();
  void openPath(const QString& path);
  void showSaved(const QString& path);
  QWidget* buildControls();
  QAction* addItem(QMenu* menu, const char* name);
  QPushButton* addButton(const char* name);
  void wire();
  void wireWindowItems();
  template <class Slot>
  void wireControl(const char* name, Slot slot);
  void chooseLanguage(int lang);
  void syncForm1();
  void syncList1();
  // The plot's size or font changed: its axes are drawn again for it.
  void plotFrameChanged();
  // Run a core handler unless the program has already ended.
  void run(const std::function<void(Session&)>& handler);

  Session& s_;
  PlotWidget* plot_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QListWidget* list1_ = nullptr;
  QCheckBox* logBox_ = nullptr;      // "log" beside the zoom buttons
  QAction* logItem_ = nullptr;       // "log" in the "Nézet" menu
  QAction* saveItem_ = nullptr;      // "Kép mentése…"
  QAction* reportItem_ = nullptr;    // "Jelentés mentése…"
  std::shared_ptr<const JobRun> lastRun_;  // the last job run here, for its report
  std::string lastJobName_;                // its folder and file name
  ChooserDialog* chooser_ = nullptr;
  FitDialog* fitDialog_ = nullptr;
  bool buildingChooser_ = false;
  bool buildingFitDialog_ = false;
  bool text2Typed_ = false;  // Text2 holds a name typed but not yet read
  PeakListDialog* peakList_ = nullptr;
  bool buildingPeakList_ = false;
  EcalDialog* ecalDialog_ = nullptr;
  bool buildingEcalDialog_ = false;
  EfficiencyDialog* efficiencyDialog_ = nullptr;
  PeakTableDialog* peakTable_ = nullptr;
  QcDialog* qcDialog_ = nullptr;
  int form1Syncs_ = 0;
  static constexpr int kRecentCount = 8;
  QMenu* recentMenu_ = nullptr;
  QStringList recent_;
  QHash<QString, QObject*> controls_;
  QStringList handled_;  // names the handler tables connect
  QSet<QString> wired_;  // those of them connected  // every control of the model by object name
  std::map<std::string, std::function<void()>> windows_;
};

}  // namespace spk::gui
