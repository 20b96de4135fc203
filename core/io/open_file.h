#pragma once
// A file handed to the program when it starts (from the desktop's "Open
// with", a file manager, or the command line).
#include <string>

#include "core/session/session_fwd.h"

namespace spk::form1 {

// Opens `path` as the user would through the file chooser: its folder, the
// type its extension names ("*.mca", "*.spm", "*.xds", or "*.ana" for a job),
// the file, "OK". A file of another name goes straight into Text1 and Text2
// with the chooser's type, so an Amptek file is still known by its first line.
void openFile(Session& s, const std::string& path);

}  // namespace spk::form1
