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
// The user's configuration folder for this program; empty when there is none.
// The windows set it from the toolkit's standard location at start. It holds
// "mappanev.txt" when the program's own folder cannot be written.
std::string configFolder();
void setConfigFolder(std::string folder);
// True when this user may create files in the folder (false for a folder that
// is not there, read-only for the user, or on a read-only file system).
bool folderWritable(const std::string& folder);
// The name of this computer (as a report names where it was made); empty
// when the system does not say.
std::string hostName();

}  // namespace spk::platform
