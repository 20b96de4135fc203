// SHA-256 against the test vectors published with FIPS 180-4 (one block, the
// empty message, two blocks, a million bytes), the streaming form fed in
// uneven pieces across block and padding edges, and a file's digest and size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/session/sha256.h"

namespace spk {
namespace {

namespace fs = std::filesystem;

struct Vector {
  std::string message;
  const char* digest;
};

TEST(Sha256, PublishedTestVectors) {
  const Vector cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : cases) {
    SCOPED_TRACE(v.message.size());
    EXPECT_EQ(sha256Hex(v.message), v.digest);
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  // Lengths around the padding edges (55, 56, 63, 64 bytes) and pieces that
  // cross block boundaries at every offset.
  std::mt19937 rng(7);
  for (std::size_t len : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
    std::string msg(len, '\0');
    for (char& c : msg) c = static_cast<char>(rng());
    const Sha256Digest whole = sha256(msg);
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
      SCOPED_TRACE(std::to_string(len) + " bytes in pieces of " + std::to_string(piece));
      Sha256 h;
      for (std::size_t at = 0; at < len; at += piece) h.update(std::string_view(msg).substr(at, piece));
      EXPECT_EQ(h.finish(), whole);
    }
  }
  // A finished object starts over.
  Sha256 h;
  h.update("abc");
  h.finish();
  h.update("abc");
  EXPECT_EQ(h.finish(), sha256("abc"));
}

TEST(Sha256, FileDigestAndSizeOrTheReadersReason) {
  std::random_device rd;
  const fs::path dir =
      fs::temp_directory_path() / ("spk_sha_" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  const std::string bytes = std::string("<<PMCA SPECTRUM>>\r\n\0binary\xff", 28);
  std::ofstream((dir / "a.mca").string(), std::ios::binary) << bytes;

  FileDigest d;
  std::string why;
  ASSERT_TRUE(digestFile((dir / "a.mca").string(), d, &why)) << why;
  EXPECT_EQ(d.size, bytes.size());
  EXPECT_EQ(d.sha256, sha256Hex(bytes));
  EXPECT_EQ(d.sha256.size(), 64u);

  for (const fs::path& bad : {dir / "missing.mca", dir}) {
    FileDigest none;
    why.clear();
    EXPECT_FALSE(digestFile(bad.string(), none, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(none.sha256.empty());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace spk
