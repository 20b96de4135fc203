// Spectrum files of every type through the parser. The first byte picks the
// type; with the last choice the bytes become a file that is read the way
// the main window reads it, through a whole Session, so the commit and the
// redraw after a good parse are covered too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "core/io/spectrum_import.h"
#include "core/session/session.h"

namespace {

const char* const kTypes[] = {"mca", "spm", "xds"};

// The bytes of the whole-path case live in an anonymous in-memory file, read
// through its /proc/self/fd name: nothing is ever created in a folder, so a
// run that ends by a crash or a kill leaves nothing behind either.
int memoryFile() {
  static const int fd = memfd_create("spk_fuzz_spectrum", 0);
  if (fd < 0) std::abort();
  return fd;
}

void fill(std::string_view bytes) {
  const int fd = memoryFile();
  if (ftruncate(fd, 0) != 0) std::abort();
  if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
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
  fill(body.substr(1));
  static const std::string path = "/proc/self/fd/" + std::to_string(memoryFile());
  static spk::Session s;  // a SilentUi answers every box
  s.fileType = kTypes[static_cast<unsigned char>(body[0]) % 3];
  s.form1["Text1"].caption = path;
  s.form1["Text2"].caption = "";
  spk::form1::adatbeo(s);
  return 0;
}
