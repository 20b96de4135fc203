#pragma once
// The analysis jobs' part of the shared state and the language's caption
// tables (see session.h).
#include <array>
#include <cstdint>
#include <string>

namespace spk {

constexpr int kMaxJobLines = 100;      // line tables of analysis jobs: 1..100

// Analysis jobs: the job file and how its lines are run.
struct JobState {
  std::int16_t lineCount = 1;
  std::int16_t displayMode = 1;
  std::string jobFolder;
  std::string jobFileName;
  // Line tables of the jobs (1..100) and the line-list form (0 "vonal", 1
  // "vonal2"); they stay as a job leaves them for the next one.
  std::array<float, kMaxJobLines + 1> lineEnergy{};
  std::array<float, kMaxJobLines + 1> lineEfficiency{};
  std::array<float, kMaxJobLines + 1> lineYield{};
  std::array<double, kMaxJobLines + 1> baseEfficiency{};
  std::array<float, kMaxJobLines + 1> attenuation{};
  int lineListForm = 0;
};

// The language and its caption tables.
struct Language {
  std::int16_t langIndex = 1;
  std::array<std::array<std::string, 32>, 11> captionTable{};
  std::array<std::array<std::string, 1>, 11> extensionsLabel{};
};

}  // namespace spk
