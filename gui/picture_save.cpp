#include "gui/picture_save.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>
#include <QSaveFile>

#include "core/i18n/window_texts.h"
#include "core/session/session.h"
#include "gui/plot_widget.h"

namespace spk::gui {

namespace {
Rgb rgbOf(const QColor& c) {
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
          static_cast<std::uint8_t>(c.blue())};
}
}  // namespace

SvgOptions svgOptionsOf(const PlotWidget* plot) {
  SvgOptions o;
  const PlotColours c = plot->colours();
  o.background = rgbOf(c.background);
  o.foreground = rgbOf(c.foreground);
  return o;
}

QString askPictureFile(QWidget* parent, const QString& caption, int lang) {
  const QString png = QString::fromStdString(windowText(WindowText::PngFilter, lang)) +
                      QStringLiteral(" (*.png)");
  const QString svg = QString::fromStdString(windowText(WindowText::SvgFilter, lang)) +
                      QStringLiteral(" (*.svg)");
  QString filter = png;
  QString path = QFileDialog::getSaveFileName(parent, caption, QString(), png + ";;" + svg, &filter);
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
    path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
  return path;
}

bool savePlotPicture(Session& s, QWidget* plot, const std::function<std::string()>& svg,
                     const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
    s.ui().message(windowText(WindowText::BadPictureExtension, s.langIndex) + path.toStdString(),
                   Buttons::Ok);
    return false;
  }
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok && suffix == QLatin1String("png")) {
    ok = plot->grab().save(&file, "PNG");
  } else if (ok) {
    const std::string text = svg();
    ok = file.write(text.data(), static_cast<qint64>(text.size())) ==
         static_cast<qint64>(text.size());
  }
  if (ok) ok = file.commit();
  if (!ok) {
    file.cancelWriting();
    s.ui().message(windowText(WindowText::PictureNotWritten, s.langIndex) + path.toStdString(),
                   Buttons::Ok);
  }
  return ok;
}

}  // namespace spk::gui
