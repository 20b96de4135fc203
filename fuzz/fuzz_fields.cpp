// The field reader under every order of calls. The first bytes are a script
// (one call per byte, up to a separator), the rest is the data read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text/fields.h"
#include "core/text/val.h"

// The line of a position counted from the start, as the reader's own
// counting (which goes on from its previous answer) must give.
static int linesBefore(std::string_view text, std::size_t pos) {
  int lines = 1;
  for (std::size_t i = 0; i < pos; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= pos || text[i + 1] != '\n'))) ++lines;
  return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find('\0');
  const std::string_view script = split == std::string_view::npos ? all.substr(0, 0) : all.substr(0, split);
  const std::string_view text = split == std::string_view::npos ? all : all.substr(split + 1);

  (void)spk::Val(text);

  spk::FieldReader r(text);
  // Every call moves forward or stays at the end, so a bounded number of
  // calls is enough; the script is repeated until the data are used up.
  const std::size_t maxCalls = 4 * text.size() + 16;
  for (std::size_t i = 0; i < maxCalls; ++i) {
    const unsigned op = script.empty() ? i % 3 : static_cast<unsigned char>(script[i % script.size()]) % 5;
    switch (op) {
      case 0: {
        const std::string t = r.readText();
        (void)spk::Val(t);
        break;
      }
      case 1: {
        const auto v = r.readNumber();
        if (v && std::isnan(*v)) std::abort();  // a number read from digits is never NaN
        break;
      }
      case 2:
        (void)r.readLine();
        break;
      case 3:
        if (r.lineNumber() != linesBefore(text, r.position())) std::abort();
        (void)r.atEnd();
        break;
      default:
        // Jump back to an earlier position, never past the end.
        r.seek(r.position() / 2 + (i % 7));
        break;
    }
    if (r.position() > text.size()) std::abort();
    if (r.lineNumber() < 1) std::abort();
    if (op != 4 && r.atEnd() && script.empty()) break;
  }
  return 0;
}
