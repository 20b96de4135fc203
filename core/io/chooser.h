#pragma once
// Behaviour of the file chooser "Dialog" and of the working folder kept in
// "mappanev.txt" beside the program.
#include <string>
#include <vector>

#include "core/session/session_fwd.h"

namespace spk {

// Regular files of `folder` whose names match `pattern` ("*.mca", or several
// globs joined by ';'; letters compare without case), sorted by name. Empty
// when the folder cannot be listed.
std::vector<std::string> filesMatching(const std::string& folder, const std::string& pattern);

namespace form1 {
// Opens the file chooser on spectra, after asking whether a spectrum already
// read may be given up.
void adatbe_Click(Session& s);  // "file beolvasás"
// Moves the file chooser to the own folder named in "mappanev.txt" and marks
// the button; a message when there is none.
void Command11_Click(Session& s);  // "Saját mappa"
}  // namespace form1

namespace chooser {
void Form_Activate(Session& s);               // the chooser became the active window
void Combo1_Click(Session& s, int position);  // type change
bool Drive1_Change(Session& s, const std::string& drive);    // false when refused
bool Dir1_Change(Session& s, const std::string& folder);     // false when refused
void File1_Select(Session& s, const std::string& fileName);  // selection in File1
void OKButton_Click(Session& s);
// The job `name` of `folder` named as choosing them and "OK" name it, without
// running it: the job's folder as the chooser passes it on (absolute, without
// "." and ".." steps, one separator at the end), its name, the main window's
// job label, the stored fit results cleared and the menus following the file
// type. False, with nothing changed, when the folder does not exist or the
// name is empty. The command line names its jobs this way.
bool takeJob(Session& s, const std::string& folder, const std::string& name);
void CancelButton_Click(Session& s);
void Command1_Click(Session& s);  // desktop
void Command2_Click(Session& s);  // own folder from "mappanev.txt"
void Command3_Click(Session& s);  // store the current folder
// The items of Combo1, in order, in language lang (1..7; the last item names
// its formats in words).
std::vector<std::string> comboItems(int lang = 1);
// Files of the current folder matching the pattern, sorted.
std::vector<std::string> listFiles(const Session& s);
// The drives Drive1 offers: the platform's drives, and the current drive at
// the end when it is none of them (a folder given on a medium mounted later).
std::vector<std::string> listDrives(const Session& s);
}  // namespace chooser

}  // namespace spk
