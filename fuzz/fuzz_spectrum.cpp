// Spectrum files of every type through the parser. The first byte picks the
// type; with the last choice the bytes are written to a file and read the way
// the main window reads it, through a whole Session, so the commit and the
// redraw after a good parse are covered too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/io/spectrum_import.h"
#include "core/session/session.h"

namespace {

const char* const kTypes[] = {"mca", "spm", "xds"};

// One temp file per fuzzing process, removed at exit.
const std::string& tempPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir && *dir ? dir : "/tmp") + "/spk_fuzz_" +
                    std::to_string(static_cast<long>(getpid())) + ".dat";
    std::atexit([] { std::remove(tempPath().c_str()); });
    return p;
  }();
  return path;
}

void checkOutcome(const spk::ParseOutcome& o) {
  if (!o.ok) return;
  // A sound parse never holds more channels than the store takes.
  if (o.spectrum.counts.size() > static_cast<std::size_t>(spk::kMaxChannel) + 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned choice = data[0] % 4;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  if (choice < 3) {
    checkOutcome(spk::parseSpectrum(body, kTypes[choice]));
    return 0;
  }
  // Whole path: file on disk, Session, adatbeo. The type comes from the next byte.
  if (body.empty()) return 0;
  const std::string& path = tempPath();
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(body.data() + 1, static_cast<std::streamsize>(body.size() - 1));
  }
  static spk::Session s;  // a SilentUi answers every box
  s.fileType = kTypes[static_cast<unsigned char>(body[0]) % 3];
  s.form1["Text1"].caption = path;
  s.form1["Text2"].caption = "";
  spk::form1::adatbeo(s);
  return 0;
}
