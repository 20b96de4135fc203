// The n42 reader on any bytes, held to what every format reader promises. In
// a file with one plain <ChannelData> element the reader must take every word
// of its text: comments left out, CDATA sections taken as text. Inputs that
// hold markup or entities beyond these inside the element are not counted.
#include "fuzz/format_reader_check.h"

namespace {

std::optional<std::size_t> channelWords(std::string_view d) {
  constexpr std::string_view kOpen = "<ChannelData>", kClose = "</ChannelData>";
  const std::size_t open = d.find(kOpen);
  if (open == std::string_view::npos || d.find(kOpen, open + 1) != std::string_view::npos) return std::nullopt;
  // The element's name nowhere else (another spelling, a prefix, an attribute).
  const std::size_t close = d.find(kClose, open);
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t names = 0;
  for (std::size_t p = d.find("ChannelData"); p != std::string_view::npos; p = d.find("ChannelData", p + 1))
    ++names;
  if (names != 2) return std::nullopt;
  std::string_view body = d.substr(open + kOpen.size(), close - open - kOpen.size());
  std::string text;
  while (!body.empty()) {
    if (body.starts_with("<!--")) {
      const std::size_t e = body.find("-->", 4);
      if (e == std::string_view::npos) return std::nullopt;
      body.remove_prefix(e + 3);
    } else if (body.starts_with("<![CDATA[")) {
      const std::size_t e = body.find("]]>", 9);
      if (e == std::string_view::npos) return std::nullopt;
      text += body.substr(9, e - 9);
      body.remove_prefix(e + 3);
    } else if (body.front() == '<' || body.front() == '&') {
      return std::nullopt;
    } else {
      text += body.front();
      body.remove_prefix(1);
    }
  }
  return fuzzcheck::wordCount(text, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return checkFormatReader(spk::parseN42, data, size, channelWords);
}
