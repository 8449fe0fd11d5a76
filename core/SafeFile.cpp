// Bounded reading and careful replacing of files. POSIX first; Windows gets the same steps with
// its own calls (wide-character names, ReplaceFileW over an existing file; no owners to keep and
// no unnamed temporary).
#include "core/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef ReplaceFile  // windows.h's macro for ReplaceFileA/W would rename ours
#else
#include <fcntl.h>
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

// A hidden name beside `target`, so that the rename stays within one file system; long names
// are shortened so that the temporary's name stays within the usual 255 characters. Built from
// the native name: on Windows a narrow copy would lose what the code page cannot show.
fs::path TemporaryName(const fs::path& folder, const fs::path& target) {
  fs::path::string_type base = target.filename().native();
  if (base.size() > 200) base.resize(200);
  fs::path name(fs::path::string_type(1, '.') + base);
  name += "." + RandomTag() + ".tmp";
  return folder / name;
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

bool SameVersion(const struct stat& a, const struct stat& b) {
#ifdef __APPLE__
  const struct timespec &ta = a.st_mtimespec, &tb = b.st_mtimespec;
#else
  const struct timespec &ta = a.st_mtim, &tb = b.st_mtim;
#endif
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && ta.tv_sec == tb.tv_sec &&
         ta.tv_nsec == tb.tv_nsec;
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

// Opens a temporary in `folder`: unnamed when allowed and possible, else under a fresh random
// name, created exclusively and never through a link. `named` is set only for a named one.
int OpenTemporary(const fs::path& folder, const fs::path& target, bool unnamed, mode_t mode, fs::path& named) {
  named.clear();
#ifdef O_TMPFILE
  if (unnamed) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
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
      named = name;
      return fd;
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

// Only root may give a file away; a group of the user's own is allowed too, and otherwise the
// new file belongs to the user who saved it.
void KeepOwner(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Writes `contents` over the existing file in place, for a target with other hard links.
FileOutcome RewriteInPlace(const fs::path& file, const struct stat& expected, std::string_view contents) {
  Descriptor out(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (out.fd < 0) return Failure(errno);
  struct stat st {};
  if (::fstat(out.fd, &st) != 0) return Failure(errno);
  if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino)
    return Refusal("another program replaced the file while it was being saved");
  if (!WriteAll(out.fd, contents, 0, true) || ::ftruncate(out.fd, static_cast<off_t>(contents.size())) != 0 ||
      ::fsync(out.fd) != 0)
    return Failure(errno);
  if (out.Close() != 0) return Failure(errno);
  return {};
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

  if (exists && old.st_nlink > 1) {
    FileOutcome rewritten = RewriteInPlace(target, old, contents);
    if (rewritten.ok()) return {};
    // The target may now be half written: the complete copy replaces it, giving up the link
    // rather than the contents.
    if (named.empty() && !NameTemporary(temp.fd, folder, target, named)) return rewritten;
    if (::rename(named.c_str(), target.c_str()) != 0) return rewritten;
    named.clear();
    SyncFolder(folder);
    return {};
  }

  if (named.empty() && !NameTemporary(temp.fd, folder, target, named)) {
    cannotName = errno == ENOENT || errno == EPERM || errno == EXDEV;
    return Failure(errno);
  }
  if (temp.Close() != 0) return Failure(errno);
  if (::rename(named.c_str(), target.c_str()) != 0) return Failure(errno);
  named.clear();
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

// Writes `contents` over the existing file in place, for a target with other hard links.
FileOutcome RewriteInPlace(const fs::path& file, std::string_view contents) {
  Handle out(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
  if (!out.Valid()) return SystemFailure(::GetLastError());
  if (!WriteAll(out.h, contents) || !::SetEndOfFile(out.h) || !::FlushFileBuffers(out.h))
    return SystemFailure(::GetLastError());
  if (!out.Close()) return SystemFailure(::GetLastError());
  return {};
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
  BY_HANDLE_FILE_INFORMATION after{};
  if (!::GetFileInformationByHandle(in.h, &after)) return SystemFailure(::GetLastError());
  if (text.size() != size || !SameVersion(opened, after)) return Changed();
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

  if (exists && links > 1) {
    // As on POSIX: every name keeps seeing the file; the complete copy is the fallback.
    if (RewriteInPlace(target, contents).ok()) return {};
  }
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
  struct stat after {};
  if (::fstat(in.fd, &after) != 0) return Failure(errno);
  if (text.size() != size || !SameVersion(opened, after)) return Changed();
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
