#pragma once
// Shared pieces of the command line: the Ui that prints every message box to
// stderr as "message: TEXT" and answers OK/Yes, argument helpers, JSON output.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// Exit statuses of the command line.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNotRead = 2;

// Subcommands: each takes the arguments after its name.
int cmdRead(const std::vector<std::string>& args);
int cmdPlot(const std::vector<std::string>& args);
int cmdFit(const std::vector<std::string>& args);

}  // namespace spk::cli
