#pragma once
// SHA-256 of a byte string, and of a file's bytes: a report names every
// spectrum it was computed from by this digest, so a later check can tell that
// the very same bytes are read again. The hashing itself is OpenSSL's
// libcrypto; this header keeps the rest of the program free of its types.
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
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  Sha256Digest finish();  // the object starts over afterwards

 private:
  void* ctx_;  // the library's digest context (EVP_MD_CTX)
};

// A file's size and digest, read through readWholeFile (so only a regular
// file is read). False, with the reader's reason in `why`, when it cannot be.
struct FileDigest {
  std::uint64_t size = 0;
  std::string sha256;  // hexadecimal
};
bool digestFile(const std::string& path, FileDigest& out, std::string* why = nullptr);

}  // namespace spk
