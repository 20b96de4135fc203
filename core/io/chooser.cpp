#include "core/io/chooser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/i18n/window_texts.h"
#include "core/io/own_folder_file.h"
#include "core/io/spectrum_import.h"
#include "core/session/files.h"
#include "core/session/platform.h"
#include "core/session/session.h"
#include "core/text/fields.h"

namespace spk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLosesData = "Az eddigi spektrum adatai és illesztései elvesznek!";
constexpr const char* kNoSelection = "Nincs kiválasztott fájl";
constexpr const char* kNoDesktop = "Az asztal mappája nem található";
constexpr const char* kOwnFolderHelp =
    "A mappanev.txt fájlban lehet megadni a kiindulási mappa nevét, ahol az adatfájlokat keresi a "
    "'spektrum'. Abban a mappában legyen a mappanev.txt, ahol maga a 'spektrum' program.";
constexpr const char* kOwnFolderMissing = "A mappanev.txt-ben megadott mappa nem létezik";
constexpr const char* kCannotStore = "Nincs meg a mappanev.txt";
// "Saját mappa" turns light orange (red 255, green 224, blue 192) once the own folder is set.
constexpr std::uint32_t kOwnFolderColour = 0xFFE0C0;

constexpr std::array<const char*, 3> kComboItems = {"*.spm", "*.mca", "*.xds"};
// The file list's pattern of each Combo1 item: the item itself, or the globs
// inside the parentheses of a described item.
constexpr std::array<const char*, 4> kComboPatterns = {"*.spm", "*.mca", "*.xds",
                                                      "*.spe;*.chn;*.n42;*.iec;*.csv"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// '*' any run of characters, '?' one character; letters compare without case,
// as the file lists of the system do.
bool globMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A pattern may list several globs separated by ';' ("*.spm;*.mca").
bool patternMatches(const std::string& pattern, const std::string& name) {
  std::size_t start = 0;
  while (start <= pattern.size()) {
    std::size_t end = pattern.find(';', start);
    if (end == std::string::npos) end = pattern.size();
    std::string_view one(pattern.data() + start, end - start);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty() && globMatch(one, name)) return true;
    start = end + 1;
  }
  return false;
}

bool isSpectrumPattern(const std::string& pattern) {
  const std::string p = lower(pattern);
  return p == "*.xds" || p == "*.mca" || p == "*.spm" || p == kComboPatterns[3];
}

bool isJobPattern(const std::string& pattern) { return lower(pattern) == "*.ana"; }

// The folder as the main window and the job show it: with one separator at the
// end, and the root alone rather than doubled.
std::string folderWithSeparator(const std::string& folder) {
  std::string text = folder + platform::kSeparator;
  if (text.size() >= 2 && text[text.size() - 1] == platform::kSeparator &&
      text[text.size() - 2] == platform::kSeparator)
    text = folder;
  return text;
}

// Absolute, without "." and ".." steps, and without a trailing separator
// unless it is the root itself.
std::string normaliseFolder(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(folder), ec);
  if (ec) p = fs::path(folder);
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == platform::kSeparator) text.pop_back();
  return text;
}

bool folderExists(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  return fs::is_directory(fs::path(folder), ec);
}

// A drive line written on a system with drive letters ("c:", "d:\") names
// nothing here; it is passed over instead of refused.
bool driveHasNoMeaning(const std::string& drive) {
  if (drive.empty()) return true;
  const bool letter = std::isalpha(static_cast<unsigned char>(drive[0])) != 0;
  return letter && drive.size() >= 2 && drive[1] == ':' &&
         (drive.size() == 2 || (drive.size() == 3 && (drive[2] == '\\' || drive[2] == '/')));
}

// True when folder lies on (below or at) the mount point drive.
bool folderOnDrive(const std::string& folder, const std::string& drive) {
  if (drive == "/") return !folder.empty() && folder.front() == '/';
  return folder == drive ||
         (folder.size() > drive.size() && folder.compare(0, drive.size(), drive) == 0 &&
          folder[drive.size()] == platform::kSeparator);
}

// A line of "mappanev.txt" is read as one field: a name with a comma (or
// starting with a blank or a quote) goes in double quotes, else the comma
// would end it.
std::string asField(const std::string& name) {
  const bool plain = name.find(',') == std::string::npos &&
                     (name.empty() || (name.front() != ' ' && name.front() != '"'));
  return plain ? name : '"' + name + '"';
}

struct OwnFolder {
  std::string drive;
  std::string folder;
};

// The two lines of "mappanev.txt", each taken as one field of the comma
// convention; nullopt when the file cannot be opened or has no second line.
std::optional<OwnFolder> readOwnFolder() {
  std::string data;
  if (!readWholeFile(ownfolder::fileToRead(), data)) return std::nullopt;

  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < data.size() && lines.size() < 2) {
    std::size_t e = pos;
    while (e < data.size() && data[e] != '\r' && data[e] != '\n') ++e;
    lines.emplace_back(data.substr(pos, e - pos));
    if (e < data.size() && data[e] == '\r') ++e;
    if (e < data.size() && data[e] == '\n') ++e;
    pos = e;
  }
  if (lines.size() < 2) return std::nullopt;
  OwnFolder own;
  own.drive = FieldReader(lines[0]).readText();
  own.folder = FieldReader(lines[1]).readText();
  return own;
}

// Sets the chooser's drive and folder only when both are accepted, so a
// refused line leaves the chooser where it was.
bool applyOwnFolder(Session& s, const OwnFolder& own) {
  const bool useDrive = !driveHasNoMeaning(own.drive);
  if (useDrive && !folderExists(own.drive)) return false;
  if (!folderExists(own.folder)) return false;
  if (useDrive && !chooser::Drive1_Change(s, own.drive)) return false;
  return chooser::Dir1_Change(s, own.folder);
}

void setChooserShown(Session& s, bool shown) {
  s.dialog.visible = shown;
  s.dialog.enabled = shown;
  s.notify("Dialog");
}

// The file list shows the type Combo1 has selected (the mca type when none
// is); a selection of another type is dropped.
void showComboType(Session& s) {
  int position = s.chooser.comboIndex;
  if (position < 0 || position >= static_cast<int>(kComboPatterns.size())) position = 1;
  s.chooser.comboIndex = position;
  s.chooser.pattern = kComboPatterns[static_cast<std::size_t>(position)];
  s.dialog["Combo1"].caption = chooser::comboItems(s.langIndex)[static_cast<std::size_t>(position)];
  if (!patternMatches(s.chooser.pattern, s.chooser.selectedFile)) s.chooser.selectedFile.clear();
  s.notify("Dialog");
}

const std::string& extensionLabel(const Session& s) {
  static const std::string none;
  if (s.langIndex < 0 || s.langIndex >= static_cast<int>(s.extensionsLabel.size())) return none;
  return s.extensionsLabel[static_cast<std::size_t>(s.langIndex)][0];
}

}  // namespace

namespace form1 {

void adatbe_Click(Session& s) {
  if (s.spectrumLoaded == 1 && s.ui().message(kLosesData, Buttons::OkCancel) != Answer::Ok) return;
  s.peakListCounter = 0;
  // This entry chooses a spectrum: the list shows the type of Combo1 again,
  // whatever "Ana-File" left it showing, so its "OK" reads a spectrum and
  // never runs a job.
  if (!isSpectrumPattern(s.chooser.pattern)) showComboType(s);
  // A spectrum read from another folder since the chooser was last moved
  // brings the chooser to that folder.
  const std::string shown = s.chooser.spectrumFolder;
  if (s.spectrumLoaded == 1 && !shown.empty() && shown != s.chooser.folder) chooser::Dir1_Change(s, shown);
  setChooserShown(s, true);
}

void Command11_Click(Session& s) {
  const auto own = readOwnFolder();
  if (!own) {
    s.ui().message(kOwnFolderHelp, Buttons::Ok);
    return;
  }
  if (!applyOwnFolder(s, *own)) {
    s.ui().message(kOwnFolderMissing, Buttons::Ok);
    return;
  }
  s.form1["Command11"].backColour = kOwnFolderColour;
  s.notify("Form1");
}

}  // namespace form1

namespace chooser {

void Form_Activate(Session& s) {
  s.dialog["Text1"].caption = extensionLabel(s) + s.chooser.pattern;
  s.notify("Dialog");
}

void Combo1_Click(Session& s, int position) {
  if (position < 0 || position >= static_cast<int>(kComboPatterns.size())) return;
  s.chooser.comboIndex = position;
  s.chooser.pattern = kComboPatterns[static_cast<std::size_t>(position)];
  s.dialog["Combo1"].caption = chooser::comboItems(s.langIndex)[static_cast<std::size_t>(position)];
  s.fileType = s.chooser.typeNames[static_cast<std::size_t>(position) + 1];
  // The list now shows other files; a selection it no longer holds is gone.
  if (!patternMatches(s.chooser.pattern, s.chooser.selectedFile)) s.chooser.selectedFile.clear();
  if (s.langIndex > 0) s.dialog["Text1"].caption = extensionLabel(s) + s.fileType;
  s.notify("Dialog");
}

bool Drive1_Change(Session& s, const std::string& drive) {
  if (!folderExists(drive)) return false;
  const std::string root = normaliseFolder(drive);
  s.chooser.drive = root;
  // Like a drive's own current folder: stay where we are when the folder lies
  // on that drive, else go to the drive's top.
  s.chooser.spectrumFolder.clear();
  if (!folderOnDrive(s.chooser.folder, root)) {
    s.chooser.folder = root;
    s.chooser.selectedFile.clear();
  }
  s.notify("Dialog");
  return true;
}

bool Dir1_Change(Session& s, const std::string& folder) {
  if (!folderExists(folder)) return false;
  const std::string target = normaliseFolder(folder);
  s.chooser.spectrumFolder.clear();
  if (target != s.chooser.folder) {
    s.chooser.folder = target;
    s.chooser.selectedFile.clear();
  }
  if (!folderOnDrive(target, s.chooser.drive)) s.chooser.drive = platform::rootDrive();
  s.notify("Dialog");
  return true;
}

void File1_Select(Session& s, const std::string& fileName) {
  if (s.chooser.selectedFile == fileName) return;
  s.chooser.selectedFile = fileName;
  s.notify("Dialog");
}

namespace {

// The confirmed job: its folder (with its separator) and name, and the main
// window's label that names it.
void nameJob(Session& s, const std::string& folder, const std::string& file) {
  s.jobFolder = folder;
  s.jobFileName = file;
  s.form1["Label8"].caption = s.jobFileName;
}

// The menus that an "xds" spectrum cannot use follow the file type.
void followFileType(Session& s) {
  const bool xds = s.fileType == "xds";
  s.form1["enerfit"].enabled = !xds;
  s.form1["cster"].enabled = !xds;
  s.notify("Form1");
}

}  // namespace

void OKButton_Click(Session& s) {
  const bool spectrum = isSpectrumPattern(s.chooser.pattern);
  const bool job = isJobPattern(s.chooser.pattern);
  // Without a chosen file there is nothing to take: say so and keep
  // everything, the stored results included.
  if ((spectrum || job) && s.chooser.selectedFile.empty()) {
    s.ui().message(kNoSelection, Buttons::Ok);
    return;
  }

  clearFitResults(s);
  const std::string folder = folderWithSeparator(s.chooser.folder);
  const std::string file = s.chooser.selectedFile;
  if (spectrum) {
    // The file is read as the type the chooser shows (as choosing it in
    // Combo1 set it), not as whatever a job's spectra left behind.
    const int position = s.chooser.comboIndex;
    if (position >= 0 && position < static_cast<int>(kComboPatterns.size()) &&
        s.chooser.pattern == kComboPatterns[static_cast<std::size_t>(position)])
      s.fileType = s.chooser.typeNames[static_cast<std::size_t>(position) + 1];
    form1::setText1(s, folder);
    // The reader follows a change of Text2; a file of the same name (again, or
    // from another folder) is read as well, since the user has confirmed it.
    s.form1["Text2"].caption = file;
    s.notify("Form1");
    form1::adatbeo(s);
  } else if (job) {
    nameJob(s, folder, file);
  }

  setChooserShown(s, false);
  followFileType(s);

  if (job && s.analizis) s.analizis(s);
}

bool takeJob(Session& s, const std::string& folder, const std::string& name) {
  if (name.empty() || !folderExists(folder)) return false;
  clearFitResults(s);
  nameJob(s, folderWithSeparator(normaliseFolder(folder)), name);
  followFileType(s);
  return true;
}

void CancelButton_Click(Session& s) { setChooserShown(s, false); }

void Command1_Click(Session& s) {
  const std::string desktop = platform::desktopFolder();
  if (desktop.empty() || !folderExists(desktop)) {
    s.ui().message(kNoDesktop, Buttons::Ok);
    return;
  }
  Drive1_Change(s, platform::rootDrive());
  Dir1_Change(s, desktop);
}

void Command2_Click(Session& s) {
  const auto own = readOwnFolder();
  if (!own) {
    s.ui().message(kOwnFolderHelp, Buttons::Ok);
    return;
  }
  applyOwnFolder(s, *own);  // a folder that is gone is passed over silently
}

void Command3_Click(Session& s) {
  // Written beside the old file and renamed over it: a failed write keeps
  // the own folder stored before.
  const bool written = replaceFile(
      ownfolder::fileToWrite(), asField(s.chooser.drive) + '\n' + asField(s.chooser.folder) + '\n');
  s.dialog["Label1"].caption = written ? "" : kCannotStore;
  s.notify("Dialog");
}

std::vector<std::string> comboItems(int lang) {
  std::vector<std::string> out(kComboItems.begin(), kComboItems.end());
  out.push_back(windowText(WindowText::OtherFormats, lang) + " (" + kComboPatterns[3] + ")");
  return out;
}

std::vector<std::string> listFiles(const Session& s) {
  return filesMatching(s.chooser.folder, s.chooser.pattern);
}

std::vector<std::string> listDrives(const Session& s) {
  std::vector<std::string> out = platform::drives();
  const std::string& current = s.chooser.drive;
  if (!current.empty() && std::find(out.begin(), out.end(), current) == out.end())
    out.push_back(current);
  return out;
}

}  // namespace chooser

std::vector<std::string> filesMatching(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), ec);
  if (ec) return names;
  // Stepped with an error code: a folder that vanishes while listed ends the
  // list instead of throwing.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    std::string name = it->path().filename().string();
    if (patternMatches(pattern, name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

}  // namespace spk
