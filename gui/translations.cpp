#include "gui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace spk::gui {

namespace {

// The file names Qt gives its base translations, by the caption tables'
// numbering; several are tried in order (Qt's Portuguese is Brazilian).
QStringList baseNames(int lang) {
  switch (lang) {
    case 1: return {QStringLiteral("qtbase_hu")};
    case 3: return {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qtbase_pt_PT"), QStringLiteral("qtbase_pt")};
    case 4: return {QStringLiteral("qtbase_sw")};
    case 5: return {QStringLiteral("qtbase_es")};
    case 6: return {QStringLiteral("qtbase_ru")};
    case 7: return {QStringLiteral("qtbase_ar")};
    default: return {};  // English: Qt's own texts
  }
}

QPointer<QTranslator>& installed() {
  static QPointer<QTranslator> t;
  return t;
}

}  // namespace

QString baseTranslationFile(int lang) {
  // Qt's own translation folder first; the Debian package's folder in case
  // this Qt was built with another prefix.
  const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QStringLiteral("/usr/share/qt6/translations")};
  for (const QString& name : baseNames(lang))
    for (const QString& folder : folders) {
      const QFileInfo f(QDir(folder), name + QStringLiteral(".qm"));
      if (f.isFile()) return f.absoluteFilePath();
    }
  return {};
}

QString baseTranslationFile() { return baseTranslationFile(1); }

bool useBaseTranslation(int lang) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // Arabic's translation would turn the layout right to left; the captions
  // are in Latin letters and the plots read left to right.
  if (qobject_cast<QGuiApplication*>(app)) QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  QPointer<QTranslator>& old = installed();
  if (old) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  const QString file = baseTranslationFile(lang);
  if (file.isEmpty()) return false;
  // Owned by the application, it lives as long as the texts it provides.
  auto* t = new QTranslator(app);
  if (!t->load(file)) {
    delete t;
    return false;
  }
  if (!QCoreApplication::installTranslator(t)) {
    delete t;
    return false;
  }
  old = t;
  return true;
}

bool installBaseTranslation(QCoreApplication* app) {
  if (!app) return false;
  return useBaseTranslation(1);
}

}  // namespace spk::gui
