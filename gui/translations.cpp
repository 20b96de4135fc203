#include "gui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace spk::gui {

namespace {
constexpr const char* kBaseFile = "qtbase_hu.qm";
}  // namespace

QString baseTranslationFile() {
  // Qt's own translation folder first; the Debian package's folder in case
  // this Qt was built with another prefix.
  const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QStringLiteral("/usr/share/qt6/translations")};
  for (const QString& folder : folders) {
    const QFileInfo f(QDir(folder), QString::fromLatin1(kBaseFile));
    if (f.isFile()) return f.absoluteFilePath();
  }
  return {};
}

bool installBaseTranslation(QCoreApplication* app) {
  const QString file = baseTranslationFile();
  if (file.isEmpty() || !app) return false;
  // Owned by the application, it lives as long as the texts it provides.
  auto* t = new QTranslator(app);
  if (!t->load(file)) {
    delete t;
    return false;
  }
  return QCoreApplication::installTranslator(t);
}

}  // namespace spk::gui
