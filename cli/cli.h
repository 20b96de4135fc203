#pragma once
// Shared pieces of the command line: the Ui that prints every message box to
// stderr as "message: TEXT" and answers OK/Yes, the subcommand plumbing over
// CLI11, JSON output.
//
// Each command lives in its own file cli/cmd_<name>.cpp and registers itself
// with one function, add<Name>Command(CLI::App&), called from main.cpp. The
// commands name their options through the functions below, so that CLI11, a
// large header, is compiled in two units only (this file's and main.cpp).
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/files.h"
#include "core/session/session_fwd.h"
#include "core/session/ui.h"

namespace CLI {
class App;
}

namespace spk::cli {

class CliUi : public Ui {
 public:
  Answer message(const std::string& text, Buttons buttons, const std::string& title) override;
  std::string input(const std::string& prompt, const std::string& title) override;
  int messages = 0;  // how many boxes were shown
};

// Exit statuses of the command line.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNotRead = 2;

// A subcommand NAME whose --help, and every usage error, shows `usage` (the
// text starts "usage: spektrum-cli NAME"). `action` runs once the arguments
// are parsed; what it returns is the program's exit status.
CLI::App* addCommand(CLI::App& app, const std::string& name, const char* usage,
                     std::function<int()> action);

// The text of an option and whether it was given at all (an option given
// with an empty value is still given).
struct Given {
  std::string text;
  bool present = false;
  explicit operator bool() const { return present; }
};
// "--name VALUE" on the subcommand, stored into `into`.
void addValue(CLI::App* command, const std::string& name, Given& into, const std::string& help = {});
// The FILE positional of a subcommand (optional for the parser, so the
// command can say "no spectrum file given" in its own words).
void addFile(CLI::App* command, std::string& into);
// A positional NAME of the subcommand, optional for the parser as FILE is.
void addPositional(CLI::App* command, const std::string& name, std::string& into);
// Positionals NAME..., every one given, in order.
void addPositionals(CLI::App* command, const std::string& name, std::vector<std::string>& into);
// "--name", a switch without a value.
void addFlag(CLI::App* command, const std::string& name, bool& into);

// Parses the command line and runs the chosen subcommand; its status, or
// kExitUsage after the error and the usage. `usage` is the program's own.
int run(CLI::App& app, int argc, char** argv, const char* usage);

// "spektrum-cli NAME: why" and the usage on stderr; returns kExitUsage.
int usageError(const char* name, const char* usage, const std::string& why);

// JSON text of a string (quotes and escapes).
std::string jsonString(std::string_view s);

// Text for one line on stderr: a line break in it (a file name may hold one)
// would start a line that looks like the program's own, so control
// characters are written as \n, \r, \t or \xHH and a backslash as \\.
std::string oneLine(std::string_view text);

// The spectrum type for FILE: --type when given (false when it is not one of
// mca, spm, xds), else the file's extension when it is one of them, else "mca".
bool spectrumType(const Given& typeOption, const std::string& file, std::string& type);
// Reads FILE the way the main window does (folder into Text1, name into Text2,
// the reader on Text1 + Text2); false when no spectrum was read, after the
// reader's message.
bool readSpectrumFile(Session& s, const std::string& file, const std::string& type);

// Writes text to path as a whole: into a new file beside it, renamed over
// path once complete, so a failed write leaves an older file as it was. A
// symbolic link or anything but a regular file at path is not replaced;
// `why` says why nothing was written.
bool writeWholeFile(const std::string& path, const std::string& text, std::string* why = nullptr);

// An output named as an input is refused with the core's inputNamedBy and
// sameAsInput (core/session/files.h).

// Subcommands.
void addReadCommand(CLI::App& app);
void addPlotCommand(CLI::App& app);
void addFitCommand(CLI::App& app);
void addConvertCommand(CLI::App& app);
void addCalibrateCommand(CLI::App& app);
void addAnalyseCommand(CLI::App& app);
void addEfficiencyCommand(CLI::App& app);
void addActivityCommand(CLI::App& app);
void addPeaksCommand(CLI::App& app);
void addPeakToTotalCommand(CLI::App& app);
void addQcCommand(CLI::App& app);

}  // namespace spk::cli
