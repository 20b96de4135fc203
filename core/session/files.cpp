#include "core/session/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace spk {
namespace {

void setWhy(std::string* why, const char* text) {
  if (why) *why = text;
}

// Opens `path` without blocking (a FIFO with no writer, or a device, would
// otherwise hold the open or the read forever) and accepts only a regular
// file. -1 and the reason otherwise; `st` describes the opened file.
int openRegular(const std::string& path, int flags, struct stat& st, std::string* why) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    setWhy(why, errno == ENOENT ? "nincs ilyen fájl"
                : errno == EISDIR ? "ez egy mappa, nem fájl"
                                  : "nem nyitható meg");
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    setWhy(why, folder ? "ez egy mappa, nem fájl" : "nem közönséges fájl");
    return -1;
  }
  // Reads and writes of a regular file do not block anyway; the flag only
  // kept the open itself from waiting.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// An open file descriptor, closed when the handle goes: every way out of a
// read closes the file.
struct FileHandle {
  explicit FileHandle(int f) : fd(f) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
  explicit operator bool() const { return fd >= 0; }
  int fd;
};

bool writeAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& out, std::string* why, std::size_t maxBytes) {
  out.clear();
  struct stat st {};
  const FileHandle file(openRegular(path, O_RDONLY, st, why));
  if (!file) return false;
  if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    setWhy(why, "a fájl túl nagy");
    return false;
  }
  // One byte more than the size, so the read that meets the end needs no growth.
  out.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t total = 0;
  while (true) {
    if (total == out.size()) {
      // The file grew while read.
      if (out.size() > maxBytes) {
        out.clear();
        setWhy(why, "a fájl túl nagy");
        return false;
      }
      out.resize(std::max<std::size_t>(out.size() * 2, 64 * 1024));
    }
    const ssize_t r = ::read(file.fd, out.data() + total, out.size() - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      out.clear();
      setWhy(why, "olvasási hiba");
      return false;
    }
    if (r == 0) break;
    total += static_cast<std::size_t>(r);
  }
  out.resize(total);
  return true;
}

namespace {

constexpr const char* kSymlink = "szimbolikus link, nem közönséges fájl";
constexpr const char* kNotRegular = "nem közönséges fájl";
constexpr const char* kFolder = "ez egy mappa, nem fájl";

// Why a file could not be opened or created for writing, from errno.
const char* writeWhy(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return "nincs ilyen mappa";
    case EACCES:
    case EPERM:
    case EROFS: return "nincs írási jog";
    case EISDIR: return kFolder;
    // O_NOFOLLOW meets a link at the path itself.
    case ELOOP: return kSymlink;
    // A FIFO without a reader, or a device without its hardware, opened
    // without blocking.
    case ENXIO:
    case ENODEV: return kNotRegular;
    case ENOSPC:
    case EDQUOT: return "megtelt a lemez";
    default: return "nem nyitható meg";
  }
}

// The regular file at `path` opened for writing with `flags` added, never
// through a symbolic link at the path and never blocking on a FIFO or a
// device; -1 and the reason otherwise.
int openWritable(const std::string& path, int flags, struct stat& st, std::string* why) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (fd < 0) {
    setWhy(why, writeWhy(errno));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    setWhy(why, kNotRegular);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// A name beside `path` that no file has yet, created exclusively with
// `mode` (which the umask trims); -1 when none could be made.
int createBeside(const std::string& path, mode_t mode, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld.%llx.%u.part", static_cast<long>(::getpid()),
                  stamp, counter++);
    temp = path + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int openForWriting(const std::string& path, std::string* why) {
  struct stat st {};
  return openWritable(path, 0, st, why);
}

bool appendRecord(const std::string& path, std::string_view record, std::string* why) {
  struct stat st {};
  const int fd = openWritable(path, O_APPEND, st, why);
  if (fd < 0) return false;
  const off_t before = st.st_size;
  bool ok = writeAll(fd, record);
  if (!ok) {
    // A partial record would stay in the list and a retry would continue
    // after it: the file goes back to what it held.
    if (::ftruncate(fd, before) != 0) setWhy(why, "írási hiba, a fájl vége csonka maradt");
    else setWhy(why, "írási hiba");
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    setWhy(why, "írási hiba");
  }
  return ok;
}

bool replaceFile(const std::string& path, std::string_view text, std::string* why) {
  // What stands at the path now: only a regular file is replaced, and it
  // keeps its mode; a link is not followed and not replaced either.
  struct stat st {};
  bool existing = false;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      setWhy(why, kSymlink);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      setWhy(why, kFolder);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      setWhy(why, kNotRegular);
      return false;
    }
    existing = true;
  } else if (errno != ENOENT) {
    setWhy(why, writeWhy(errno));
    return false;
  }
  std::string temp;
  // A new file is created with 0666 so that the umask decides its mode, as
  // for any file a program creates; an existing file's mode is set exactly.
  const int fd = createBeside(path, existing ? 0600 : 0666, temp);
  if (fd < 0) {
    setWhy(why, writeWhy(errno));
    return false;
  }
  bool ok = !existing || ::fchmod(fd, st.st_mode & 07777) == 0;
  ok = ok && writeAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    setWhy(why, "írási hiba");
  }
  return ok;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (a.empty() || b.empty()) return false;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string inputNamedBy(const std::string& out, const std::vector<std::string>& inputs) {
  for (const std::string& in : inputs)
    if (sameFile(out, in)) return in;
  return {};
}

std::string sameAsInput(const std::string& input) { return "ugyanaz a fájl, mint a parancs bemenete: " + input; }

FolderLock::Outcome FolderLock::take(const std::string& folder, bool wait) {
  release();
  // The folder itself is locked, not a file in it: the result files may be
  // missing, replaced or a folder by mistake, the folder stays one inode
  // however it is named.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Outcome::Taken;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return Outcome::Busy;
  }
  // A file system without locks cannot serialise writers; the job still runs.
  fd_ = fd;
  return Outcome::Taken;
}

void FolderLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

PieceReader::~PieceReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool PieceReader::open(const std::string& path, std::string* why) {
  if (fd_ >= 0) ::close(fd_);
  failed_ = false;
  struct stat st {};
  fd_ = openRegular(path, O_RDONLY, st, why);
  return fd_ >= 0;
}

bool PieceReader::read(std::string& out, std::size_t most) {
  if (fd_ < 0 || failed_ || most == 0) return false;
  const std::size_t before = out.size();
  out.resize(before + most);
  while (true) {
    const ssize_t r = ::read(fd_, out.data() + before, most);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) failed_ = true;
    out.resize(before + (r > 0 ? static_cast<std::size_t>(r) : 0));
    return r > 0;
  }
}

}  // namespace spk
