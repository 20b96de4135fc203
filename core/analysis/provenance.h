#pragma once
// Where a job's numbers came from: the program's version, the job file, every
// spectrum it read with its size and SHA-256, the time and the computer. A
// report carries this so that a reader can tell whether the files in front
// of them are the ones the numbers were computed from.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace spk {

struct FileProvenance {
  std::string name;  // as the job names it (the job file: as given)
  std::string path;  // as read
  bool read = false;
  std::uint64_t size = 0;
  std::string sha256;  // hexadecimal; empty when not read
  std::string why;     // why it could not be read
};

struct Provenance {
  std::string version;      // the program's version
  FileProvenance job;       // name: as given, path: absolute
  std::vector<FileProvenance> spectra;  // each file once, in the order first read
  std::vector<FileProvenance> efficiencyFiles;  // the curves the job read ("hatasfokfajl"), each once
  std::string createdUtc;   // ISO 8601, e.g. 2026-12-12T16:05:09Z
  std::string host;
};

// jobGiven: the job file as the user named it; jobFolder: its folder with a
// trailing separator; spectrumFiles: the names as the job writes them, in
// order (repeats are listed once). Reads every file for its digest.
Provenance collectProvenance(const std::string& version, const std::string& jobGiven,
                             const std::string& jobFolder, const std::string& jobFileName,
                             const std::vector<std::string>& spectrumFiles);

// A file's size and digest: name as the job names it, path where it is read.
FileProvenance fileProvenance(const std::string& name, const std::string& path);

// A time as ISO 8601 in UTC with seconds: "YYYY-MM-DDThh:mm:ssZ".
std::string isoUtc(std::time_t t);

}  // namespace spk
