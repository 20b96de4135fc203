// The plumbing every subcommand shares: message boxes on stderr, the
// subcommand and option registration over CLI11, JSON strings.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace spk::cli {
namespace {
// What the chosen subcommand's action returned.
int commandStatus = kExitOk;
}  // namespace

Answer CliUi::message(const std::string& text, Buttons buttons, const std::string&) {
  ++messages;
  std::fprintf(stderr, "message: %s\n", oneLine(text).c_str());
  return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

std::string CliUi::input(const std::string& prompt, const std::string&) {
  std::fprintf(stderr, "message: %s\n", oneLine(prompt).c_str());
  return {};
}

CLI::App* addCommand(CLI::App& app, const std::string& name, const char* usage,
                     std::function<int()> action) {
  CLI::App* command = app.add_subcommand(name, usage);
  // The hand-written usage is the whole help: it says what the command
  // prints and what its exit statuses mean, which a generated list cannot.
  command->formatter_fn([usage](const CLI::App*, std::string, CLI::AppFormatMode) {
    return std::string(usage);
  });
  command->callback([action = std::move(action)] { commandStatus = action(); });
  return command;
}

void addValue(CLI::App* command, const std::string& name, Given& into, const std::string& help) {
  command->add_option_function<std::string>(
      name,
      [&into](const std::string& v) {
        into.text = v;
        into.present = true;
      },
      help);
}

void addFile(CLI::App* command, std::string& into) { command->add_option("FILE", into); }

void addPositional(CLI::App* command, const std::string& name, std::string& into) {
  command->add_option(name, into);
}

void addPositionals(CLI::App* command, const std::string& name, std::vector<std::string>& into) {
  command->add_option(name, into);
}

void addFlag(CLI::App* command, const std::string& name, bool& into) { command->add_flag(name, into); }

int usageError(const char* name, const char* usage, const std::string& why) {
  std::fprintf(stderr, "spektrum-cli %s: %s\n%s", name, why.c_str(), usage);
  return kExitUsage;
}

namespace {
// "--" ends the options: what follows is a file name even when it starts with
// "-" ("convert -- -x.spe ..."). The command's own options after it still
// count as options (a file called "--to" is not worth a surprise), so they
// are moved, with their values, in front of the "--".
std::vector<std::string> fileNamesAfterDashes(CLI::App& app, int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const auto dashes = std::find(args.begin() + std::min(argc, 2), args.end(), "--");
  if (argc < 2 || dashes == args.end()) return args;
  const auto chosen =
      app.get_subcommands([&args](CLI::App* c) { return c->check_name(args[1]); });
  if (chosen.empty()) return args;
  CLI::App* command = chosen.front();
  std::vector<std::string> options, files;
  for (auto it = dashes + 1; it != args.end(); ++it) {
    const std::string& a = *it;
    const std::string name = a.substr(0, a.find('='));
    const CLI::Option* o =
        a.size() > 1 && a[0] == '-' ? command->get_option_no_throw(name) : nullptr;
    if (!o) {
      files.push_back(a);
      continue;
    }
    options.push_back(a);
    if (a.find('=') == std::string::npos && o->get_expected_min() > 0 && it + 1 != args.end())
      options.push_back(*++it);
  }
  std::vector<std::string> out(args.begin(), dashes);
  out.insert(out.end(), options.begin(), options.end());
  out.emplace_back("--");
  out.insert(out.end(), files.begin(), files.end());
  return out;
}
}  // namespace

int run(CLI::App& app, int argc, char** argv, const char* usage) {
  if (argc < 2) {
    std::fputs(usage, stderr);
    return kExitUsage;
  }
  if (std::string_view(argv[1]) == "help") {
    std::fputs(usage, stdout);
    return kExitOk;
  }
  const std::string first = argv[1];
  if (first.rfind("-", 0) != 0 && 
      app.get_subcommands([&first](CLI::App* c) { return c->check_name(first); }).empty()) {
    std::fprintf(stderr, "spektrum-cli: unknown command '%s'\n%s", oneLine(first).c_str(), usage);
    return kExitUsage;
  }
  app.formatter_fn([usage](const CLI::App*, std::string, CLI::AppFormatMode) {
    return std::string(usage);
  });
  app.require_subcommand(1);
  std::vector<std::string> args = fileNamesAfterDashes(app, argc, argv);
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  try {
    app.parse(static_cast<int>(argp.size()), argp.data());
  } catch (const CLI::CallForHelp&) {
    // help() of the program hands over to the chosen subcommand.
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    // Unknown options, extra arguments, a missing value: the error and the
    // usage of the command it concerns.
    const auto chosen = app.get_subcommands();
    if (chosen.empty())
      std::fprintf(stderr, "spektrum-cli: %s\n%s", e.what(), usage);
    else
      std::fprintf(stderr, "spektrum-cli %s: %s\n%s", chosen.front()->get_name().c_str(), e.what(),
                   chosen.front()->help().c_str());
    return kExitUsage;
  }
  return commandStatus;
}

namespace {
// Length of the well-formed UTF-8 sequence starting at s[i], 0 when the
// byte there starts none.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, lo = 0xA0;
  else if (c == 0xED) n = 3, hi = 0x9F;
  else if (c >= 0xE1 && c <= 0xEF) n = 3;
  else if (c == 0xF0) n = 4, lo = 0x90;
  else if (c == 0xF4) n = 4, hi = 0x8F;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else return 0;
  if (i + n > s.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}
}  // namespace

std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // JSON text is UTF-8: a byte that is not part of a UTF-8 letter (a
      // Latin-1 file name, say) is written as the letter of that code.
      const std::size_t n = utf8Length(s, i);
      if (n == 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out.append(s.substr(i, n));
        i += n - 1;
      }
      continue;
    }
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

std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

}  // namespace spk::cli
