// spektrum: the desktop program. Opens the spectrum or job file given as its
// only argument, if any.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStorageInfo>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/io/open_file.h"
#include "core/session/platform.h"
#include "core/session/session.h"
#include "core/text/locale_marks.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/translations.h"

namespace {

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Without a display Qt would abort with a cryptic plugin error; say what to do instead.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
    std::fprintf(stderr,
                 "spektrum: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "Run it under a virtual display:  xvfb-run -a spektrum FILE\n"
                 "or without any window system:    QT_QPA_PLATFORM=offscreen spektrum FILE\n"
                 "For batch work without windows use spektrum-cli.\n");
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("spektrum");
  QApplication::setApplicationDisplayName("Spektrum");
  // The menu entry's name, so a desktop shows the installed icon for the window.
  QGuiApplication::setDesktopFileName("hu.spektrum.Spektrum");
  QApplication::setWindowIcon(QIcon::fromTheme("spektrum"));
  // Qt has set the C library's locale from the environment. The windows'
  // number patterns take the user's marks explicitly (below); the C library
  // itself keeps the C marks, so that no conversion of the core depends on them.
  std::setlocale(LC_NUMERIC, "C");
  // The window starts in Hungarian, and so do the buttons of its boxes; a
  // change of language brings Qt's buttons of that language.
  spk::gui::installBaseTranslation(&app);

  spk::platform::setProgramFolder(QApplication::applicationDirPath().toStdString());
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty()) spk::platform::setDesktopFolder(desktop.toStdString());
  // Where "mappanev.txt" goes when the program's folder cannot be written.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (!config.isEmpty()) spk::platform::setConfigFolder(config.toStdString());
  // Removable media mounted now are offered as drives beside the root.
  std::vector<std::string> media;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    const QString root = v.rootPath();
    const bool removable = root.startsWith(QLatin1String("/media/")) ||
                           root.startsWith(QLatin1String("/mnt/")) ||
                           root.startsWith(QLatin1String("/run/media/"));
    if (removable && QFileInfo(root).isDir()) media.push_back(root.toStdString());
  }
  spk::platform::setRemovableMedia(std::move(media));

  spk::gui::QtUi ui;
  spk::Session session(&ui);
  session.numberMarks = spk::numberMarksOf(spk::numericLocaleName());
  spk::gui::MainWindow window(session);
  ui.setMainWindow(&window);
  window.show();

  const QStringList args = QApplication::arguments();
  if (args.size() > 1) {
    spk::form1::openFile(session, args.at(1).toStdString());
    session.notify("Form1");
    session.flushChanges();
  }
  if (session.ended) return 0;
  return QApplication::exec();
}
