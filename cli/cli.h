#pragma once
// Shared pieces of the command line: the Ui that prints every message box to
// stderr as "message: TEXT" and answers OK/Yes, argument helpers, JSON output.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/session.h"
#include "core/session/ui.h"

namespace spk::cli {

class CliUi : public Ui {
 public:
  Answer message(const std::string& text, Buttons buttons, const std::string& title) override;
  std::string input(const std::string& prompt, const std::string& title) override;
  int messages = 0;  // how many boxes were shown
};

// "--name value" from args; empty when absent. `found` tells presence.
std::string option(const std::vector<std::string>& args, std::string_view name, bool* found = nullptr);
bool hasFlag(const std::vector<std::string>& args, std::string_view name);
// The first argument that is not an option or an option's value.
std::string positional(const std::vector<std::string>& args, const std::vector<std::string_view>& valued);

// JSON text of a string (quotes and escapes).
std::string jsonString(std::string_view s);

// The spectrum type for FILE: --type when given (false when it is not one of
// mca, spm, xds), else the file's extension when it is one of them, else "mca".
bool spectrumType(const std::vector<std::string>& args, const std::string& file, std::string& type);
// Reads FILE the way the main window does (folder into Text1, name into Text2,
// the reader on Text1 + Text2); false when no spectrum was read, after the
// reader's message.
bool readSpectrumFile(Session& s, const std::string& file, const std::string& type);

// Exit statuses of the command line.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNotRead = 2;

// Subcommands: each takes the arguments after its name.
int cmdRead(const std::vector<std::string>& args);
int cmdPlot(const std::vector<std::string>& args);
int cmdFit(const std::vector<std::string>& args);

}  // namespace spk::cli
