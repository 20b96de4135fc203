#pragma once
// The texts the windows show beyond their model's captions: the "Nézet" menu,
// the about box, the tool tips of the controls, the picture and report
// messages of the window layer. One row per text with its seven languages,
// numbered as the caption tables (1 Hungarian .. 7 Arabic; Russian and Arabic
// in Latin letters, as their tables).
#include <string>

namespace spk {

enum class WindowText : int {
  // The main window.
  ViewMenu,            // "Nézet"
  LogItem,             // "log", the menu item and the check box
  LogTip,
  SavePicture,         // "Kép mentése…", the main and the fit window
  AboutItem,           // "Névjegy", also the about box's title
  FolderTip,           // Text1
  FileTip,             // Text2
  ChannelCountTip,     // Label9
  JobTip,              // Label8
  Marker1,             // the read-outs' captions
  Marker2,
  Marker1Tip,
  Marker2Tip,
  CursorChannelTip,
  CursorEnergyTip,
  CursorCountsTip,
  OriginTip,           // the calibration's origin line
  GainTip,             // the gain read-out
  YmaxTip,             // Label6
  ReportNotWritten,    // message, followed by the path and the reason
  // The about box: its line under the name and the words before the figures.
  AboutLine,
  Version,
  Licence,
  Source,
  // Saving a picture.
  PngFilter,
  SvgFilter,
  SavePictureTip,
  BadPictureExtension,  // message, followed by the path
  PictureNotWritten,    // message, followed by the path
  // The fit window.
  FitYmaxTip,
  LowerDown,
  LowerUp,
  LowerUpNoWiden,
  UpperDownNoWiden,
  UpperDown,
  UpperUp,
  AcceptFit,
  AddToPeakList,
  // The energy calibration window.
  PeakEnergyTip,
  PeakChannelTip,
  KnownLinesTip,
  // The peak table.
  PeakTableTip,
  // The peak list window.
  PeakListFilesTip,
  PeakListReadTip,
  PeakListRedrawTip,
  PeakListCloseTip,
  PeakListFirstLineTip,
  PeakListWidthTip,
  PeakListStepTip,
  PeakListSliderTip,
  // The file chooser's picture buttons and drive box.
  DriveTip,
  DesktopTip,
  OwnFolderTip,
  StoreOwnFolderTip,
  OtherFormats,         // the file type list's last item, before its patterns
  // The about box's licence and source while the build gives none (the
  // Hungarian is the build's default wording, CMakeLists.txt).
  LicenceNotGiven,
  NoPublicSource,
  Count
};

inline constexpr int kWindowTexts = static_cast<int>(WindowText::Count);

// The text in language lang (1..7); Hungarian for any other number.
const std::string& windowText(WindowText t, int lang);

}  // namespace spk
