#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace spk::cli {

Answer CliUi::message(const std::string& text, Buttons buttons, const std::string&) {
  ++messages;
  std::fprintf(stderr, "message: %s\n", text.c_str());
  return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

std::string CliUi::input(const std::string& prompt, const std::string&) {
  std::fprintf(stderr, "message: %s\n", prompt.c_str());
  return {};
}

std::string option(const std::vector<std::string>& args, std::string_view name, bool* found) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      if (found) *found = true;
      return args[i + 1];
    }
  }
  if (found) *found = false;
  return {};
}

bool hasFlag(const std::vector<std::string>& args, std::string_view name) {
  for (const auto& a : args)
    if (a == name) return true;
  return false;
}

std::string positional(const std::vector<std::string>& args, const std::vector<std::string_view>& valued) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool isValued = false;
    for (auto v : valued)
      if (a == v) isValued = true;
    if (isValued) {
      ++i;
      continue;
    }
    if (a.rfind("--", 0) == 0) continue;
    return a;
  }
  return {};
}

std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace spk::cli

namespace {
constexpr const char* kUsage =
    "usage: spektrum-cli COMMAND [options]\n"
    "commands:\n"
    "  read FILE [--type mca|spm|xds]        read a spectrum, print it as JSON\n"
    "  plot FILE --out OUT.svg [--lo A --hi B] [--type T]\n"
    "                                        draw the main plot of a range as SVG\n"
    "  fit FILE --lo L --hi H [--mode M] [--widen W] [--type T]\n"
    "      [--calib AA,BB,CC] [--width SLOPE,CONST]\n"
    "                                        fit one Gaussian peak, print JSON\n"
    "Messages go to stderr as 'message: TEXT'. Exit status: 0 done, 1 usage,\n"
    "2 file not read or fit window refused.\n";
}

int main(int argc, char** argv) {
  using namespace spk::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? kExitUsage : kExitOk;
  }
  std::string cmd = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == "read") return cmdRead(rest);
  if (cmd == "plot") return cmdPlot(rest);
  if (cmd == "fit") return cmdFit(rest);
  std::fprintf(stderr, "spektrum-cli: unknown command '%s'\n%s", cmd.c_str(), kUsage);
  return kExitUsage;
}
