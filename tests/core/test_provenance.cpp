// Provenance of a job: the job file as given and absolute, each spectrum once
// with its size and digest (or why it could not be read), the time in UTC and
// the computer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <random>
#include <string>

#include "core/analysis/provenance.h"
#include "core/session/platform.h"
#include "core/session/sha256.h"

namespace spk {
namespace {

namespace fs = std::filesystem;

TEST(Provenance, JobAndEverySpectrumOnceWithSizeAndDigest) {
  std::random_device rd;
  const fs::path dir =
      fs::temp_directory_path() / ("spk_prov_" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  const std::string a = "<<PMCA SPECTRUM>>\n1\n2\n", b = "other bytes\n", job = "job\n\n\n";
  std::ofstream((dir / "a.mca").string(), std::ios::binary) << a;
  std::ofstream((dir / "b.mca").string(), std::ios::binary) << b;
  std::ofstream((dir / "j.ana").string(), std::ios::binary) << job;
  const std::string folder = dir.string() + "/";

  const Provenance p = collectProvenance("9.8.7", "some/where/j.ana", folder, "j.ana",
                                         {"a.mca", "b.mca", "a.mca", "gone.mca"});
  EXPECT_EQ(p.version, "9.8.7");
  EXPECT_EQ(p.job.name, "some/where/j.ana");
  EXPECT_TRUE(fs::path(p.job.path).is_absolute());
  EXPECT_TRUE(fs::equivalent(p.job.path, dir / "j.ana"));
  EXPECT_EQ(p.job.sha256, sha256Hex(job));

  struct Expect {
    const char* name;
    const std::string* bytes;  // nullptr: not readable
  };
  const Expect expected[] = {{"a.mca", &a}, {"b.mca", &b}, {"gone.mca", nullptr}};
  ASSERT_EQ(p.spectra.size(), std::size(expected));
  for (std::size_t i = 0; i < p.spectra.size(); ++i) {
    const FileProvenance& f = p.spectra[i];
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.name, expected[i].name);
    EXPECT_EQ(f.path, folder + expected[i].name);
    EXPECT_EQ(f.read, expected[i].bytes != nullptr);
    if (expected[i].bytes) {
      EXPECT_EQ(f.size, expected[i].bytes->size());
      EXPECT_EQ(f.sha256, sha256Hex(*expected[i].bytes));
      EXPECT_TRUE(f.why.empty());
    } else {
      EXPECT_TRUE(f.sha256.empty());
      EXPECT_FALSE(f.why.empty());
    }
  }
  // YYYY-MM-DDThh:mm:ssZ
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
  ASSERT_EQ(p.createdUtc.size(), shape.size()) << p.createdUtc;
  for (std::size_t i = 0; i < shape.size(); ++i)
    EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(p.createdUtc[i])) != 0
                                : p.createdUtc[i] == shape[i])
        << p.createdUtc;
  EXPECT_EQ(p.host, platform::hostName());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(Provenance, IsoUtcOfKnownInstants) {
  struct Case {
    std::time_t t;
    const char* text;
  };
  // The epoch, the first second of a leap day, and a second before 2038's limit.
  for (const Case c : {Case{0, "1970-01-01T00:00:00Z"}, Case{951782400, "2000-02-29T00:00:00Z"},
                       Case{2147483647, "2038-01-19T03:14:07Z"}})
    EXPECT_EQ(isoUtc(c.t), c.text);
}

}  // namespace
}  // namespace spk
