#pragma once
// Files for tests: a whole file read or written at once, and a folder of the
// test's own under the system's temporary folder, removed with everything in
// it when the test is done.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace spk::test {

// The whole file (empty when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes text as the whole file, byte for byte.
inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A new, empty folder "<prefix><random digits>" in the temporary folder,
// removed when this goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "spk_test_") {
    std::random_device rd;
    do {
      path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    } while (!std::filesystem::create_directories(path_));
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A small ORTEC SPE spectrum for the window tests: 1024 channels on a low
// floor with one peak at channel 600, live and real time 100 and 110 s, and
// with the file's own calibration E = 1 + 0.5 ch keV when asked for.
inline std::string smallSpeText(bool withCalibration) {
  std::string t = "$SPEC_ID:\ntest\n$MEAS_TIM:\n100 110\n";
  if (withCalibration) t += "$MCA_CAL:\n2\n1.0 0.5 keV\n";
  t += "$DATA:\n0 1023\n";
  for (int ch = 0; ch < 1024; ++ch) t += std::to_string(ch == 600 ? 900 : 10 + ch % 7) + "\n";
  return t;
}

}  // namespace spk::test
