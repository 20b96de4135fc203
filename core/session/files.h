#pragma once
// The one place where the program reads and writes files of the outside
// world: spectra, and every later reader of text files goes through here, so
// each of them refuses what is not a regular file (a folder, a FIFO, a
// device) without ever blocking on it, and no write leaves a torn file.
#include <cstddef>
#include <string>
#include <string_view>

namespace spk {

// Reads the whole regular file at `path` into `out`. False, with the reason
// in the system's words in `why`, when it is missing, not a regular file,
// cannot be opened or read, or is far larger than any file the program reads.
bool readWholeFile(const std::string& path, std::string& out, std::string* why = nullptr);

// Appends `record` to the regular file at `path` (created when missing) and
// closes it. When the record does not reach the file whole, the file is cut
// back to its size before the attempt, so a retry never follows a fragment.
bool appendRecord(const std::string& path, std::string_view record, std::string* why = nullptr);

// Replaces the content of `path` with `text`: written to a new file beside it
// and renamed over it, so a failed write leaves the previous content intact.
bool replaceFile(const std::string& path, std::string_view text, std::string* why = nullptr);

// A regular file read piece by piece, for files that need not be held whole
// (a report of thousands of spectra): the same refusals as readWholeFile,
// without its size limit.
class PieceReader {
 public:
  PieceReader() = default;
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;
  ~PieceReader();
  // False, with the reason in `why`, when the file cannot be read.
  bool open(const std::string& path, std::string* why = nullptr);
  // Appends up to `most` bytes to `out`; false at the end of the file or on a
  // read error (failed() tells them apart; `why` of open then says which).
  bool read(std::string& out, std::size_t most = std::size_t{1} << 20);
  bool failed() const { return failed_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace spk
