#pragma once
// Where "mappanev.txt" is kept. Beside the program, as it always was; but a
// program installed into a system folder cannot write there, so for a user who
// cannot write the program's folder the file lives in the user's configuration
// folder (platform::configFolder), when the windows have named one.
#include <string>

namespace spk::ownfolder {

// The file "Saját mappa" and the own-folder button read. In a writable program
// folder (a portable copy) always the one beside the program. Otherwise the
// user's own file once the user has stored a folder, else the one beside the
// program (an installer's preset), else the user's (which is then missing).
std::string fileToRead();

// The file the store-folder button writes: beside the program when its folder
// is writable, else in the user's configuration folder, which is created here.
std::string fileToWrite();

}  // namespace spk::ownfolder
