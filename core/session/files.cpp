#include "core/session/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace spk {
namespace {

// No file the program reads comes near this; a bigger one is not read into memory.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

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

bool readWholeFile(const std::string& path, std::string& out, std::string* why) {
  out.clear();
  struct stat st {};
  const FileHandle file(openRegular(path, O_RDONLY, st, why));
  if (!file) return false;
  if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
    setWhy(why, "a fájl túl nagy");
    return false;
  }
  // One byte more than the size, so the read that meets the end needs no growth.
  out.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t total = 0;
  while (true) {
    if (total == out.size()) {
      // The file grew while read.
      if (out.size() >= kMaxFileBytes) {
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

bool appendRecord(const std::string& path, std::string_view record, std::string* why) {
  struct stat st {};
  const int fd = openRegular(path, O_WRONLY | O_APPEND | O_CREAT, st, why);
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
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    setWhy(why, "nem írható");
    return false;
  }
  ::fchmod(fd, 0644);
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    setWhy(why, "írási hiba");
  }
  return ok;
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
