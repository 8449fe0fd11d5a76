// Bounded reading and careful replacing of files. POSIX first; Windows gets the same steps with
// its own calls (wide-character names, ReplaceFileW over an existing file; no owners to keep and
// no unnamed temporary).
#include "core/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef ReplaceFile  // windows.h's macro for ReplaceFileA/W would rename ours
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace core {
namespace {

namespace fs = std::filesystem;

FileOutcome Failure(int error, std::string extra = {}) {
  const std::error_code code(error, std::generic_category());
  std::string text = code.message();
  if (!extra.empty()) text += " (" + extra + ")";
  return {std::move(text), code};
}

FileOutcome Refusal(std::string reason) { return {std::move(reason), {}}; }

FileOutcome TooLarge(std::uintmax_t size, std::size_t limit) {
  return Refusal("it is " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
                 " bytes such a file may have");
}

FileOutcome Changed() { return Refusal("it changed while it was being read; try again when nothing writes it"); }

FileOutcome NotRegular(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return Refusal("it is a folder, not a file");
    case fs::file_type::fifo: return Refusal("it is a FIFO (named pipe), not a regular file");
    case fs::file_type::character:
    case fs::file_type::block: return Refusal("it is a device, not a regular file");
    case fs::file_type::socket: return Refusal("it is a socket, not a regular file");
    default: return Refusal("it is not a regular file");
  }
}

// 16 hexadecimal digits nobody can guess, for the name of a temporary file.
std::string RandomTag() {
  std::random_device source;
  const std::uint64_t bits = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(bits));
  return tag;
}

// A hidden name beside `target`, so that the rename stays within one file system:
// ".NAME.<16 hexadecimal digits>.tmp". Long names are shortened so that the temporary's name
// stays within the usual 255 characters. Built from the native name: on Windows a narrow copy
// would lose what the code page cannot show.
fs::path::string_type TemporaryPrefix(const fs::path& target) {
  fs::path::string_type base = target.filename().native();
  if (base.size() > 200) base.resize(200);
  const fs::path::string_type dot = fs::path(".").native();
  return dot + base + dot;
}

fs::path TemporaryName(const fs::path& folder, const fs::path& target) {
  fs::path name(TemporaryPrefix(target));
  name += RandomTag() + ".tmp";
  return folder / name;
}

// Whether `name` is one TemporaryName makes for `target`, exactly: lower-case digits of the
// right number, nothing before or after.
bool IsTemporaryNameOf(const fs::path::string_type& name, const fs::path& target) {
  const fs::path::string_type prefix = TemporaryPrefix(target), suffix = fs::path(".tmp").native();
  constexpr std::size_t TagLength = 16;
  if (name.size() != prefix.size() + TagLength + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(prefix.size() + TagLength, suffix.size(), suffix) != 0) return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + TagLength; ++i) {
    const auto c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

fs::path FolderOf(const fs::path& file) {
  const fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The file a chain of symbolic links finally names; it need not exist yet (a dangling link
// names the file a save creates).
FileOutcome FollowLinks(const fs::path& file, fs::path& resolved) {
  resolved = file;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(resolved, ec))) return {};
    if (hops == 40) return Failure(ELOOP);
    const fs::path next = fs::read_symlink(resolved, ec);
    if (ec) return Failure(ec.value());
    resolved = next.is_absolute() ? next : resolved.parent_path() / next;
  }
}

#ifndef _WIN32

struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int Close() {
    const int result = fd >= 0 ? ::close(fd) : 0;
    fd = -1;
    return result;
  }
};

fs::file_type TypeOf(mode_t mode) {
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISCHR(mode)) return fs::file_type::character;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  return fs::file_type::unknown;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The change time as well: a writer can set the modification time back, never that one.
bool SameVersion(const struct stat& a, const struct stat& b) {
#ifdef __APPLE__
  const bool sameTimes = SameTime(a.st_mtimespec, b.st_mtimespec) && SameTime(a.st_ctimespec, b.st_ctimespec);
#else
  const bool sameTimes = SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
#endif
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && sameTimes;
}

bool WriteAll(int fd, std::string_view data, off_t offset, bool positioned) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = positioned ? ::pwrite(fd, data.data() + done, data.size() - done, offset + done)
                                 : ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void SyncFolder(const fs::path& folder) {
  // Makes the rename itself durable; a file system that cannot sync a folder loses nothing here.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Whether the target may be replaced. Root passes access(), so a file whose mode lets nobody
// write is refused on its own: its owner made it read-only on purpose.
FileOutcome MayReplace(const fs::path& file, const struct stat& st) {
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
    const int error = errno;
    return Failure(error, error == EACCES ? "the file is read-only for this user" : "");
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Failure(EACCES, "the file is read-only");
  return {};
}

// Each save holds a lock on its own temporary while the temporary exists, so that the next save
// tells a temporary a killed save left (nobody holds it) from one a running save is writing.
// A file system without locks holds nothing, and then no temporary counts as stale.
bool LockTemporary(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

// Whether `name` still names the open file `fd`.
bool StillNamed(int fd, const fs::path& name) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// Opens a temporary in `folder`: unnamed when allowed and possible, else under a fresh random
// name, created exclusively and never through a link, and locked. `named` is set only for a
// named one.
int OpenTemporary(const fs::path& folder, const fs::path& target, bool unnamed, mode_t mode, fs::path& named) {
  named.clear();
#ifdef O_TMPFILE
  if (unnamed) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      LockTemporary(fd);  // nobody else can reach it before it has a name
      return fd;
    }
    // Kernels or file systems without it say so in one of these ways; a missing folder fails
    // again below with its own reason.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return -1;
  }
#else
  (void)unnamed;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = TemporaryName(folder, target);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      // Between the creation and the lock another save may have taken it for a stale one: then
      // it is gone, or about to go, and a new name is tried.
      if (LockTemporary(fd) && StillNamed(fd, name)) {
        named = name;
        return fd;
      }
      ::close(fd);
      continue;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Gives an unnamed temporary a random name beside the target, so that it can be renamed.
bool NameTemporary(int fd, const fs::path& folder, const fs::path& target, fs::path& named) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = TemporaryName(folder, target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      named = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// Removes the temporaries of `target` that killed saves left in `folder`. Only what is surely
// ours goes: our exact name pattern, a regular file (never a link) with one name, owned by this
// user, and held by no running save. Anything else is left alone, and so is every error.
void RemoveStaleTemporaries(const fs::path& folder, const fs::path& target) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int at = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryNameOf(name, target)) continue;
    struct stat seen {};
    if (::fstatat(at, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(seen.st_mode) || seen.st_nlink != 1 || seen.st_uid != ::geteuid()) continue;
    Descriptor held(::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (held.fd < 0) held.fd = ::openat(at, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (held.fd < 0 || ::fstat(held.fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)
      continue;
    if (::flock(held.fd, LOCK_EX | LOCK_NB) != 0) continue;  // a save is writing it, or no locks here
    struct stat now {};
    if (::fstatat(at, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino)
      ::unlinkat(at, name.c_str(), 0);
  }
  ::closedir(dir);
}

// Only root may give a file away; a group of the user's own is allowed too, and otherwise the
// new file belongs to the user who saved it.
void KeepOwner(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

bool ReadWhole(int fd, std::size_t size, std::string& text) {
  text.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // shorter than it said: someone is cutting it
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes `data` from the start of the file, piece by piece, so that the test seam can fail
// a write part way.
bool WritePieces(int fd, std::string_view data, const ReplaceFileOptions& options) {
  constexpr std::size_t Piece = 4096;
  for (std::size_t at = 0; at < data.size(); at += Piece) {
    if (options.inPlaceWriteError) {
      if (const int error = options.inPlaceWriteError(at); error != 0) {
        errno = error;
        return false;
      }
    }
    if (!WriteAll(fd, data.substr(at, Piece), static_cast<off_t>(at), true)) return false;
  }
  return true;
}

bool WriteWhole(int fd, std::string_view data, const ReplaceFileOptions& options) {
  return WritePieces(fd, data, options) && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 &&
         ::fsync(fd) == 0;
}

// Room in the file for `size` bytes before anything is written, so that a disk too full for the
// new contents refuses the save while the file is still whole; 0 or the errno of the refusal.
// Where the file system cannot reserve room the rewrite goes ahead: a failure part way is then
// undone by writing the old contents back.
int ReserveRoom(int fd, std::size_t size) {
#ifdef __linux__
  if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
  if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return errno;
#else
  (void)fd;
  (void)size;
#endif
  return 0;
}

// Gives back room reserved beyond the end of the file by a save that did not happen.
void ReleaseRoom(int fd, std::size_t end, std::size_t reserved) {
#ifdef __linux__
  if (reserved > end)
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(end),
                static_cast<off_t>(reserved - end));
#else
  (void)fd;
  (void)end;
  (void)reserved;
#endif
}

// The save of a target with other hard links: rewritten in place, so that every name keeps
// seeing one file. The old contents are kept to be written back when the new ones cannot all be
// written, so that every name holds the whole old file or the whole new one.
FileOutcome RewriteInPlace(const fs::path& file, const struct stat& expected, std::string_view contents,
                           const ReplaceFileOptions& options) {
  Descriptor out(::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (out.fd < 0) return Failure(errno);
  struct stat st {};
  if (::fstat(out.fd, &st) != 0) return Failure(errno);
  if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino || !S_ISREG(st.st_mode))
    return Refusal("another program replaced the file while it was being saved");
  std::string old;
  if (!ReadWhole(out.fd, static_cast<std::size_t>(st.st_size), old))
    return Failure(errno, "its contents could not be read to keep them; the file was left as it was");
  if (const int error = ReserveRoom(out.fd, contents.size()); error != 0) {
    ReleaseRoom(out.fd, old.size(), contents.size());
    return Failure(error, "not enough room for the new contents; the file was left as it was");
  }
  if (options.beforeReplace) options.beforeReplace();
  if (WriteWhole(out.fd, contents, options)) return {};

  const int error = errno;
  // The old contents fit where they were.
  if (WriteWhole(out.fd, old, options)) {
    ReleaseRoom(out.fd, old.size(), contents.size());
    return Failure(error, "the file was left as it was");
  }
  return Failure(error, "and writing the old contents back failed too: the file may be damaged");
}

// The POSIX save; `cannotName` is set when an unnamed temporary could not be given a name
// (no /proc), so that the caller tries once more with a named one.
FileOutcome Replace(const fs::path& file, std::string_view contents, const ReplaceFileOptions& options,
                    bool& cannotName) {
  cannotName = false;
  fs::path target;
  if (FileOutcome linked = FollowLinks(file, target); !linked.ok()) return linked;

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Failure(errno);
  if (exists && !S_ISREG(old.st_mode)) return NotRegular(TypeOf(old.st_mode));
  if (exists) {
    if (FileOutcome allowed = MayReplace(target, old); !allowed.ok()) return allowed;
  }

  const fs::path folder = FolderOf(target);
  RemoveStaleTemporaries(folder, target);
  // A copy renamed over one name would leave the other names with the old file.
  if (exists && old.st_nlink > 1) return RewriteInPlace(target, old, contents, options);

  fs::path named;
  // A new file gets the usual mode (the umask applies); a replacement starts private and gets
  // the old file's mode once its owner is set.
  Descriptor temp(OpenTemporary(folder, target, options.unnamedTemporary, exists ? 0600 : 0666, named));
  if (temp.fd < 0) return Failure(errno);
  struct Remover {
    fs::path* name;
    ~Remover() {
      if (!name->empty()) ::unlink(name->c_str());
    }
  } remover{&named};

  if (!WriteAll(temp.fd, contents, 0, false)) return Failure(errno);
  if (exists) {
    KeepOwner(temp.fd, old);
    if (::fchmod(temp.fd, old.st_mode & 07777) != 0) return Failure(errno);
  }
  if (::fsync(temp.fd) != 0) return Failure(errno);
  if (options.beforeReplace) options.beforeReplace();

  if (named.empty() && !NameTemporary(temp.fd, folder, target, named)) {
    cannotName = errno == ENOENT || errno == EPERM || errno == EXDEV;
    return Failure(errno);
  }
  // Renamed while still open, so that its lock keeps the next save's clean-up away from it;
  // its contents were synced above.
  if (::rename(named.c_str(), target.c_str()) != 0) return Failure(errno);
  named.clear();
  temp.Close();
  SyncFolder(folder);
  return {};
}

#endif  // !_WIN32

}  // namespace

#ifdef _WIN32

namespace {

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  bool Valid() const { return h != INVALID_HANDLE_VALUE; }
  bool Close() {
    const bool closed = !Valid() || ::CloseHandle(h) != 0;
    h = INVALID_HANDLE_VALUE;
    return closed;
  }
};

// Windows' errors as the errno values the rest of the program and its messages know.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
  }
}

FileOutcome SystemFailure(DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    return Failure(EACCES, "another program has the file open");
  const int mapped = ErrnoOf(error);
  return Failure(mapped, mapped == EIO ? "Windows error " + std::to_string(error) : "");
}

FileOutcome NotADiskFile(DWORD type) {
  return NotRegular(type == FILE_TYPE_PIPE ? fs::file_type::fifo : fs::file_type::character);
}

bool SameVersion(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow && a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

std::uintmax_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

bool WriteAll(HANDLE h, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1 << 20));
    DWORD written = 0;
    if (!::WriteFile(h, data.data() + done, chunk, &written, nullptr)) return false;
    done += written;
  }
  return true;
}

// Opens an existing file to look at it, without access to its contents, so that a device is
// opened without effect; with the right to delete it, which the replace needs: a file another
// program holds open without sharing that is refused here, before a temporary exists.
HANDLE OpenToLook(const fs::path& file) {
  return ::CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool ReadWhole(HANDLE h, std::size_t size, std::string& text) {
  text.resize(size);
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) return false;
  for (std::size_t done = 0; done < size;) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 20));
    DWORD got = 0;
    if (!::ReadFile(h, text.data() + done, chunk, &got, nullptr)) return false;
    if (got == 0) {
      ::SetLastError(ERROR_HANDLE_EOF);  // shorter than it said: someone is cutting it
      return false;
    }
    done += got;
  }
  return true;
}

// Writes `data` from the start of the file, piece by piece so that the test seam can fail a
// write part way, and ends the file there.
FileOutcome WriteWhole(HANDLE h, std::string_view data, const ReplaceFileOptions& options) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) return SystemFailure(::GetLastError());
  constexpr std::size_t Piece = 4096;
  for (std::size_t at = 0; at < data.size(); at += Piece) {
    if (options.inPlaceWriteError) {
      if (const int error = options.inPlaceWriteError(at); error != 0) return Failure(error);
    }
    if (!WriteAll(h, data.substr(at, Piece))) return SystemFailure(::GetLastError());
  }
  if (!::SetEndOfFile(h) || !::FlushFileBuffers(h)) return SystemFailure(::GetLastError());
  return {};
}

// As on POSIX: a target with other hard links is rewritten in place, and the old contents are
// written back when the new ones cannot all be written.
FileOutcome RewriteInPlace(const fs::path& file, std::string_view contents, const ReplaceFileOptions& options) {
  Handle out(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.Valid()) return SystemFailure(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(out.h, &info)) return SystemFailure(::GetLastError());
  std::string old;
  if (!ReadWhole(out.h, static_cast<std::size_t>(SizeOf(info)), old))
    return Failure(ErrnoOf(::GetLastError()), "its contents could not be read to keep them; the file was left as it was");
  if (options.beforeReplace) options.beforeReplace();
  const FileOutcome written = WriteWhole(out.h, contents, options);
  if (written.ok()) return {};
  if (WriteWhole(out.h, old, options).ok()) return Failure(written.code.value(), "the file was left as it was");
  return Failure(written.code.value(), "and writing the old contents back failed too: the file may be damaged");
}

// Removes the temporaries of `target` that killed saves left in `folder`: our exact name
// pattern, a plain file. A running save holds its temporary open without sharing, so that
// deleting it fails.
void RemoveStaleTemporaries(const fs::path& folder, const fs::path& target) {
  WIN32_FIND_DATAW found{};
  const fs::path pattern = folder / (TemporaryPrefix(target) + L"*");
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if (IsTemporaryNameOf(name, target) && (found.dwFileAttributes & notPlain) == 0)
      ::DeleteFileW((folder / name).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace

FileOutcome ReadBoundedFile(const fs::path& file, std::size_t limit, std::string& contents,
                            const ReadFileOptions& options) {
  contents.clear();
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return SystemFailure(::GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NotRegular(fs::file_type::directory);
  // Opened for reading, which never blocks; a console, a pipe or a serial port is refused by
  // its type before a byte is read.
  Handle in(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.Valid()) return SystemFailure(::GetLastError());
  if (const DWORD type = ::GetFileType(in.h); type != FILE_TYPE_DISK) return NotADiskFile(type);
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!::GetFileInformationByHandle(in.h, &opened)) return SystemFailure(::GetLastError());
  const std::uintmax_t size = SizeOf(opened);
  if (size > limit) return TooLarge(size, limit);

  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(in.h, buffer, sizeof buffer, &got, nullptr)) return SystemFailure(::GetLastError());
    if (got == 0) break;
    text.append(buffer, got);
    if (text.size() > size) return Changed();  // it grew: stop before it can grow without end
    if (options.afterEachChunk) options.afterEachChunk();
  }
  if (text.size() != size) return Changed();
  // A rewrite in place that keeps the length and the time stamp: a second reading must agree.
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(in.h, start, nullptr, FILE_BEGIN)) return SystemFailure(::GetLastError());
  for (std::size_t at = 0; at < text.size();) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, text.size() - at));
    DWORD got = 0;
    if (!::ReadFile(in.h, buffer, want, &got, nullptr)) return SystemFailure(::GetLastError());
    if (got == 0 || std::memcmp(buffer, text.data() + at, got) != 0) return Changed();
    at += got;
    if (options.afterEachChunk) options.afterEachChunk();
  }
  BY_HANDLE_FILE_INFORMATION after{};
  if (!::GetFileInformationByHandle(in.h, &after)) return SystemFailure(::GetLastError());
  if (!SameVersion(opened, after)) return Changed();
  contents = std::move(text);
  return {};
}

FileOutcome ReplaceFile(const fs::path& file, std::string_view contents, const ReplaceFileOptions& options) {
  fs::path target;
  if (FileOutcome linked = FollowLinks(file, target); !linked.ok()) return linked;
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  DWORD links = 1;
  if (!exists) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return SystemFailure(error);
  } else {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NotRegular(fs::file_type::directory);
    if (attributes & FILE_ATTRIBUTE_READONLY) return Failure(EACCES, "the file is read-only");
    Handle looked(OpenToLook(target));
    if (!looked.Valid()) return SystemFailure(::GetLastError());
    // Device names (NUL, CON, COM3) exist in every folder.
    if (const DWORD type = ::GetFileType(looked.h); type != FILE_TYPE_DISK) return NotADiskFile(type);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(looked.h, &info)) links = info.nNumberOfLinks;
  }

  const fs::path folder = FolderOf(target);
  RemoveStaleTemporaries(folder, target);
  // A copy moved over one name would leave the other names with the old file.
  if (exists && links > 1) return RewriteInPlace(target, contents, options);

  fs::path named;
  Handle temp;
  for (int attempt = 0; attempt < 100 && !temp.Valid(); ++attempt) {
    named = TemporaryName(folder, target);
    temp.h = ::CreateFileW(named.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!temp.Valid() && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!temp.Valid()) return SystemFailure(::GetLastError());
  struct Remover {
    fs::path* name;
    ~Remover() {
      if (!name->empty()) ::DeleteFileW(name->c_str());
    }
  } remover{&named};

  if (!WriteAll(temp.h, contents) || !::FlushFileBuffers(temp.h)) return SystemFailure(::GetLastError());
  if (!temp.Close()) return SystemFailure(::GetLastError());
  if (options.beforeReplace) options.beforeReplace();

  if (exists) {
    // Windows refuses to rename onto an existing name; ReplaceFileW swaps the contents in and
    // keeps the old file's attributes and permissions. Where the file system lacks it, a move
    // that replaces.
    if (::ReplaceFileW(target.c_str(), named.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
      named.clear();
      return {};
    }
    const DWORD error = ::GetLastError();
    if (::MoveFileExW(named.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      named.clear();
      return {};
    }
    return SystemFailure(error);
  }
  if (!::MoveFileExW(named.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return SystemFailure(::GetLastError());
  named.clear();
  return {};
}

#else

FileOutcome ReadBoundedFile(const fs::path& file, std::size_t limit, std::string& contents,
                            const ReadFileOptions& options) {
  contents.clear();
  // Looked at before it is opened: opening a device can have effects of its own.
  struct stat looked {};
  if (::stat(file.c_str(), &looked) != 0) return Failure(errno);
  if (!S_ISREG(looked.st_mode)) return NotRegular(TypeOf(looked.st_mode));
  if (static_cast<std::uintmax_t>(looked.st_size) > limit)
    return TooLarge(static_cast<std::uintmax_t>(looked.st_size), limit);

  // Non-blocking, in case the name now leads to a FIFO; the opened file is checked again.
  Descriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.fd < 0) return Failure(errno);
  struct stat opened {};
  if (::fstat(in.fd, &opened) != 0) return Failure(errno);
  if (!S_ISREG(opened.st_mode)) return NotRegular(TypeOf(opened.st_mode));
  const auto size = static_cast<std::uintmax_t>(opened.st_size);
  if (size > limit) return TooLarge(size, limit);

  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure(errno);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > size) return Changed();  // it grew: stop before it can grow without end
    if (options.afterEachChunk) options.afterEachChunk();
  }
  if (text.size() != size) return Changed();
  // A rewrite in place that keeps the length, within one tick of the clock that stamps the
  // change time, leaves no other trace: a second reading must find the same bytes.
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t got = ::pread(in.fd, buffer, std::min(sizeof buffer, text.size() - at), static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure(errno);
    }
    if (got == 0 || std::memcmp(buffer, text.data() + at, static_cast<std::size_t>(got)) != 0) return Changed();
    at += static_cast<std::size_t>(got);
    if (options.afterEachChunk) options.afterEachChunk();
  }
  struct stat after {};
  if (::fstat(in.fd, &after) != 0) return Failure(errno);
  if (!SameVersion(opened, after)) return Changed();
  contents = std::move(text);
  return {};
}

FileOutcome ReplaceFile(const fs::path& file, std::string_view contents, const ReplaceFileOptions& options) {
  bool cannotName = false;
  FileOutcome outcome = Replace(file, contents, options, cannotName);
  if (!cannotName) return outcome;
  ReplaceFileOptions named = options;
  named.unnamedTemporary = false;
  return Replace(file, contents, named, cannotName);
}

#endif

}  // namespace core
