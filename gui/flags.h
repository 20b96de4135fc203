#pragma once
// Small flag pictures of the seven interface languages, drawn by the program
// itself so no image files need to ship with it.
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace spk::gui {

// Languages as the caption tables number them.
enum class FlagLanguage {
  Hungarian = 1,   // Hungary
  English = 2,     // United Kingdom and United States, one half each
  Portuguese = 3,  // Brazil
  Swahili = 4,     // map of Africa with East Africa marked
  Spanish = 5,     // Spain
  Russian = 6,     // Russia
  Arabic = 7,      // Arab League
};

QPixmap flagPixmap(FlagLanguage lang, QSize size = QSize(32, 20));
QIcon flagIcon(FlagLanguage lang, QSize size = QSize(32, 20));

}  // namespace spk::gui
