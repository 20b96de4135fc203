#include "core/analysis/provenance.h"

#include <algorithm>
#include <filesystem>

#include "core/session/platform.h"
#include "core/session/sha256.h"

namespace spk {

FileProvenance fileProvenance(const std::string& name, const std::string& path) {
  FileProvenance f;
  f.name = name;
  f.path = path;
  FileDigest d;
  f.read = digestFile(path, d, &f.why);
  if (f.read) {
    f.size = d.size;
    f.sha256 = d.sha256;
  }
  return f;
}

std::string isoUtc(std::time_t t) {
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return {};
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return std::string(buf, n);
}

Provenance collectProvenance(const std::string& version, const std::string& jobGiven,
                             const std::string& jobFolder, const std::string& jobFileName,
                             const std::vector<std::string>& spectrumFiles) {
  Provenance p;
  p.version = version;
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(jobFolder + jobFileName, ec);
  p.job = fileProvenance(jobGiven, ec ? jobFolder + jobFileName : abs.lexically_normal().string());
  for (const std::string& f : spectrumFiles) {
    if (std::any_of(p.spectra.begin(), p.spectra.end(),
                    [&f](const FileProvenance& e) { return e.name == f; }))
      continue;
    p.spectra.push_back(fileProvenance(f, jobFolder + f));
  }
  p.createdUtc = isoUtc(std::time(nullptr));
  p.host = platform::hostName();
  return p;
}

}  // namespace spk
