#pragma once
// The one place where the system's Windows folders meet this platform:
// the drive "c:" is the file-system root "/", the folder "c:\" is the user's
// home folder, "\" is "/", and the desktop comes from the platform's standard
// locations (the Qt layer may set it from QStandardPaths).
#include <string>

namespace spk::platform {

constexpr char kSeparator = '/';

// The drive list's entry for the root of the file system.
std::string rootDrive();
// The user's home folder ($HOME, else the root), without a trailing separator.
std::string homeFolder();
// The desktop folder; empty when it cannot be found.
std::string desktopFolder();
void setDesktopFolder(std::string folder);
// The program's own folder (where "mappanev.txt" lives). Set at start from the
// executable's location; defaults to the current folder.
std::string programFolder();
void setProgramFolder(std::string folder);

}  // namespace spk::platform
