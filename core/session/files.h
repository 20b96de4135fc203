#pragma once
// The one place where the program reads and writes files of the outside
// world: spectra, and every later reader of text files goes through here, so
// each of them refuses what is not a regular file (a folder, a FIFO, a
// device) without ever blocking on it, and no write leaves a torn file.
#include <cstddef>
#include <string>
#include <vector>
#include <string_view>

namespace spk {

// Reads the whole regular file at `path` into `out`. False, with the reason
// in the system's words in `why`, when it is missing, not a regular file,
// cannot be opened or read, or larger than `maxBytes` ("a fájl túl nagy"; the
// default is far above any file the program reads). The size is checked
// before anything is read, so an oversized file costs no memory.
inline constexpr std::size_t kMaxReadBytes = std::size_t{256} << 20;
bool readWholeFile(const std::string& path, std::string& out, std::string* why = nullptr,
                   std::size_t maxBytes = kMaxReadBytes);

// Every file the program writes is written at its own path only: a symbolic
// link there is refused (its target, perhaps a file of someone else, is never
// truncated or replaced), and so is anything that is not a regular file (a
// folder, a FIFO, a device), at once and without blocking. A new file gets
// the mode the umask leaves; an existing one keeps its own.

// Appends `record` to the regular file at `path` (created when missing) and
// closes it. When the record does not reach the file whole, the file is cut
// back to its size before the attempt, so a retry never follows a fragment.
bool appendRecord(const std::string& path, std::string_view record, std::string* why = nullptr);

// Opens the regular file at `path` for writing (created when missing, its
// content kept): -1, with the reason in `why`, otherwise.
int openForWriting(const std::string& path, std::string* why = nullptr);

// Replaces the content of `path` with `text`: written to a new file beside it
// and renamed over it, so a failed write leaves the previous content intact.
bool replaceFile(const std::string& path, std::string_view text, std::string* why = nullptr);

// True when both paths name one existing file (the same device and inode, so
// a hard or symbolic link to a file is that file).
bool sameFile(const std::string& a, const std::string& b);

// The first of `inputs` that is the same file as `out` (by sameFile), or
// empty: an output must never be written over a file the command reads.
std::string inputNamedBy(const std::string& out, const std::vector<std::string>& inputs);
// The reason given for such an output.
std::string sameAsInput(const std::string& input);

// An exclusive lock on a folder's result files, held from take() until the
// lock goes. Writers in other threads and other processes that take it for
// the same folder, by whatever path, wait for it or are refused.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { release(); }

  // Busy only without `wait`, when another holder has it. A folder that
  // cannot be opened or locked at all counts as taken: the files in it then
  // say for themselves whether they can be written.
  enum class Outcome { Taken, Busy };
  Outcome take(const std::string& folder, bool wait);
  void release();

 private:
  int fd_ = -1;
};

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
