#pragma once
// SHA-256 (FIPS 180-4) of a byte string, and of a file's bytes: a report
// names every spectrum it was computed from by this digest, so a later check
// can tell that the very same bytes are read again.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace spk {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The digest of `bytes`, and its 64 lower-case hexadecimal digits.
Sha256Digest sha256(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);
std::string toHex(const Sha256Digest& d);

// Streaming form for data that arrives in pieces.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  Sha256Digest finish();  // the object starts over afterwards

 private:
  void block(const std::uint8_t* p);
  std::array<std::uint32_t, 8> h_{};
  std::array<std::uint8_t, 64> buf_{};
  std::size_t used_ = 0;         // bytes waiting in buf_
  std::uint64_t totalBytes_ = 0;  // message length so far
};

// A file's size and digest, read through readWholeFile (so only a regular
// file is read). False, with the reader's reason in `why`, when it cannot be.
struct FileDigest {
  std::uint64_t size = 0;
  std::string sha256;  // hexadecimal
};
bool digestFile(const std::string& path, FileDigest& out, std::string* why = nullptr);

}  // namespace spk
