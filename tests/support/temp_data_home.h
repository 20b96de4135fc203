#pragma once
// The measurement history of jobs run in a test's windows goes into a
// temporary folder, never into the user's data folder: while this object
// lives, XDG_DATA_HOME names a folder of its own (removed with it), so
// defaultHistoryPath() lies inside.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "core/history/history.h"

namespace spk::test {

class TemporaryDataHome {
 public:
  TemporaryDataHome() : had_(qEnvironmentVariableIsSet("XDG_DATA_HOME")), old_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
  }
  ~TemporaryDataHome() {
    if (had_)
      qputenv("XDG_DATA_HOME", old_);
    else
      qunsetenv("XDG_DATA_HOME");
  }
  TemporaryDataHome(const TemporaryDataHome&) = delete;
  TemporaryDataHome& operator=(const TemporaryDataHome&) = delete;

  bool isValid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  // The history file the windows record in now.
  static QString historyFile() { return QString::fromStdString(defaultHistoryPath()); }

 private:
  QTemporaryDir dir_;
  bool had_;
  QByteArray old_;
};

}  // namespace spk::test
