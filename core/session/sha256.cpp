// SHA-256 through OpenSSL's libcrypto (the EVP digest interface). A failure
// inside the library (out of memory) is not a digest: it throws rather than
// hand back bytes that name nothing.
#include "core/session/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "core/session/files.h"

namespace spk {
namespace {

EVP_MD_CTX* context(void* p) { return static_cast<EVP_MD_CTX*>(p); }

void startDigest(EVP_MD_CTX* ctx) {
  if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256: the digest could not be started");
}

}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_) throw std::runtime_error("SHA-256: no memory for the digest");
  startDigest(context(ctx_));
}

Sha256::~Sha256() { EVP_MD_CTX_free(context(ctx_)); }

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(context(ctx_), bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("SHA-256: the digest could not take the bytes");
}

Sha256Digest Sha256::finish() {
  Sha256Digest out{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(context(ctx_), out.data(), &len) != 1 || len != out.size())
    throw std::runtime_error("SHA-256: the digest could not be finished");
  startDigest(context(ctx_));
  return out;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish();
}

std::string toHex(const Sha256Digest& d) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(64);
  for (std::uint8_t b : d) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

std::string sha256Hex(std::string_view bytes) { return toHex(sha256(bytes)); }

bool digestFile(const std::string& path, FileDigest& out, std::string* why) {
  std::string bytes;
  if (!readWholeFile(path, bytes, why)) return false;
  out.size = bytes.size();
  out.sha256 = sha256Hex(bytes);
  return true;
}

}  // namespace spk
