// Bounded reading and careful replacing: what is not a file is refused without blocking, the
// bound holds before a byte is read, and a save keeps the old file, its mode, owner, links and
// folder as they were, whatever fails. These tests run as root in CI: a file whose mode lets
// nobody write is refused by the writer's own check, which root passes too; the refusals only
// the system makes run in a child that gave up root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <set>
#include <string>

#include "ScratchFolder.h"
#include "Unprivileged.h"
#include "core/SafeFile.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;

class SafeFile : public testing::Test {
 protected:
  static unsigned Mode(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
  }
  std::set<std::string> Names(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
  std::set<std::string> Names() const { return Names(dir_); }

  // Reads on another thread, so that a read that blocks fails the test instead of hanging it;
  // a blocked FIFO is then released by opening its other end.
  core::FileOutcome ReadGuarded(const fs::path& file, std::size_t limit, std::string& contents) {
    auto read = std::async(std::launch::async, [&] { return core::ReadBoundedFile(file, limit, contents); });
    if (read.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      ADD_FAILURE() << file << ": the read blocked";
      const int release = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (release >= 0) ::close(release);
    }
    return read.get();
  }

  testing_support::ScratchFolder scratch_{"aec-safe-file-" + std::to_string(::getpid()) + "-"};
  const fs::path dir_ = scratch_.Path();
};

TEST_F(SafeFile, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
  const fs::path fifo = dir_ / "fifo.dat", folder = dir_ / "folder.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(folder);
  // A socket's name must stay short.
  const std::string socketName = "/tmp/aec-sock-" + std::to_string(::getpid());
  ::unlink(socketName.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketName.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);

  const struct {
    fs::path file;
    const char* reason;
  } cases[] = {
      {fifo, "FIFO"},          {folder, "folder"},
      {"/dev/zero", "device"},  // endless: only the type check stops it before the bound
      {socketName, "socket"},  {dir_ / "absent.dat", "No such file"},
  };
  for (const auto& c : cases) {
    std::string contents = "stale";
    const core::FileOutcome read = ReadGuarded(c.file, 1 << 20, contents);
    EXPECT_FALSE(read.ok()) << c.file;
    EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.file << ": " << read.error;
    EXPECT_EQ(contents, "") << c.file;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  ::close(listener);
  ::unlink(socketName.c_str());
}

TEST_F(SafeFile, TheBoundHoldsBeforeAnythingIsRead) {
  const fs::path exact = dir_ / "exact", over = dir_ / "over", huge = dir_ / "huge";
  const std::string text(4096, 'x');
  WriteAll(exact, text);
  WriteAll(over, text + "y");
  WriteAll(huge, "");
  fs::resize_file(huge, 100u << 20);  // sparse: costs no disk, but reading it would cost 100 MB

  std::string contents;
  ASSERT_TRUE(core::ReadBoundedFile(exact, 4096, contents).ok());
  EXPECT_EQ(contents, text);
  const struct {
    fs::path file;
    std::size_t limit;
    const char* size;
  } refused[] = {{over, 4096, "4097 bytes"}, {huge, 1 << 20, "104857600 bytes"}};
  for (const auto& c : refused) {
    bool readAChunk = false;
    core::ReadFileOptions options;
    options.afterEachChunk = [&] { readAChunk = true; };
    const core::FileOutcome read = core::ReadBoundedFile(c.file, c.limit, contents, options);
    EXPECT_FALSE(read.ok()) << c.file;
    EXPECT_NE(read.error.find(c.size), std::string::npos) << read.error;
    EXPECT_FALSE(readAChunk) << c.file << ": refused only after reading";
    EXPECT_EQ(contents, "");
  }
}

TEST_F(SafeFile, AFileThatChangesWhileBeingReadIsRefused) {
  const fs::path file = dir_ / "moving";
  const std::string text(300000, 'a');  // several chunks
  struct stat written {};
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"grows", [&] { std::ofstream(file, std::ios::binary | std::ios::app) << "more"; }},
      {"shrinks", [&] { fs::resize_file(file, 1000); }},
      {"rewritten in place with the same length, its time stamp set back",
       [&] {
         const int fd = ::open(file.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         const std::string other(text.size(), 'b');
         ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
         const struct timespec times[2] = {{0, UTIME_OMIT}, written.st_mtim};
         ASSERT_EQ(::futimens(fd, times), 0);
         ::close(fd);
       }},
  };
  for (const auto& c : cases) {
    WriteAll(file, text);
    ASSERT_EQ(::stat(file.c_str(), &written), 0);
    bool changed = false;
    core::ReadFileOptions options;
    options.afterEachChunk = [&] {
      if (!changed) c.change();
      changed = true;
    };
    std::string contents;
    const core::FileOutcome read = core::ReadBoundedFile(file, 1 << 20, contents, options);
    EXPECT_FALSE(read.ok()) << c.what;
    EXPECT_NE(read.error.find("changed while it was being read"), std::string::npos) << c.what << ": " << read.error;
    EXPECT_EQ(contents, "") << c.what;
  }
  // A file whose size says 0 but that reads as text, as in /proc.
  if (fs::exists("/proc/self/status")) {
    std::string contents;
    EXPECT_FALSE(core::ReadBoundedFile("/proc/self/status", 1 << 20, contents).ok());
  }
}

TEST_F(SafeFile, ReplacingKeepsModeOwnerAndTheFolderClean) {
  const ::mode_t previousMask = ::umask(022);
  const struct {
    const char* name;
    int oldMode;  // -1: no file yet
    unsigned expected;
  } cases[] = {
      {"private", 0600, 0600}, {"group", 0640, 0640}, {"odd", 0604, 0604},
      {"open", 0666, 0666},    {"new", -1, 0644},  // a new file: the umask, not the temporary's private mode
  };
  for (const auto& c : cases) {
    const fs::path file = dir_ / c.name;
    if (c.oldMode >= 0) {
      WriteAll(file, "old contents that are longer than the new ones");
      ASSERT_EQ(::chmod(file.c_str(), static_cast<::mode_t>(c.oldMode)), 0);
    }
    const core::FileOutcome saved = core::ReplaceFile(file, "new\r\n");
    ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error;
    EXPECT_EQ(ReadAll(file), "new\r\n") << c.name;
    EXPECT_EQ(Mode(file), c.expected) << c.name;
  }
  ::umask(previousMask);
  EXPECT_EQ(Names(), (std::set<std::string>{"private", "group", "odd", "open", "new"})) << "no temporary left";

  if (::geteuid() != 0) return;  // only root can give the old file to someone else
  const fs::path owned = dir_ / "owned";
  WriteAll(owned, "old");
  ASSERT_EQ(::chown(owned.c_str(), 4321, 4322), 0);
  ASSERT_TRUE(core::ReplaceFile(owned, "new").ok());
  struct stat st {};
  ASSERT_EQ(::stat(owned.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

TEST_F(SafeFile, LinksAreFollowedAndKept) {
  fs::create_directory(dir_ / "real");
  const fs::path real = dir_ / "real" / "preset.dat";
  WriteAll(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink("real/preset.dat", dir_ / "first");  // relative, and a chain of two
  fs::create_symlink("first", dir_ / "second");
  ASSERT_TRUE(core::ReplaceFile(dir_ / "second", "through links").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ / "second"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "first"));
  EXPECT_EQ(ReadAll(real), "through links");
  EXPECT_EQ(Mode(real), 0640u);
  EXPECT_EQ(Names(dir_ / "real"), std::set<std::string>{"preset.dat"});

  // A dangling link names the file to create.
  fs::create_symlink("real/later.dat", dir_ / "dangling");
  ASSERT_TRUE(core::ReplaceFile(dir_ / "dangling", "created").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ(ReadAll(dir_ / "real" / "later.dat"), "created");

  // Hard links: every name still sees one and the same, new file.
  const fs::path a = dir_ / "a.dat", b = dir_ / "b.dat";
  WriteAll(a, "old contents, longer than the new");
  ASSERT_EQ(::chmod(a.c_str(), 0604), 0);
  fs::create_hard_link(a, b);
  struct stat before {};
  struct stat after {};
  ASSERT_EQ(::stat(a.c_str(), &before), 0);
  ASSERT_TRUE(core::ReplaceFile(a, "new").ok());
  ASSERT_EQ(::stat(a.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(ReadAll(b), "new");
  EXPECT_EQ(Mode(b), 0604u);
  EXPECT_EQ(Names(), (std::set<std::string>{"real", "first", "second", "dangling", "a.dat", "b.dat"}));
}

TEST_F(SafeFile, TargetsThatMustNotBeReplacedAreLeftAsTheyAre) {
  const fs::path readOnly = dir_ / "read-only.dat", ownerOnly = dir_ / "owner-read.dat", fifo = dir_ / "fifo.dat",
                 folder = dir_ / "folder.dat", loop = dir_ / "loop.dat", toReadOnly = dir_ / "link.dat";
  WriteAll(readOnly, "keep me");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  WriteAll(ownerOnly, "keep me");
  ASSERT_EQ(::chmod(ownerOnly.c_str(), 0400), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(folder);
  fs::create_symlink("loop.dat", loop);
  fs::create_symlink("read-only.dat", toReadOnly);
  const std::set<std::string> before = Names();

  const struct {
    fs::path file;
    const char* reason;
  } cases[] = {
      {readOnly, "Permission denied"},  // root too: the mode says nobody writes it
      {ownerOnly, "Permission denied"},
      {toReadOnly, "Permission denied"},
      {fifo, "FIFO"},
      {folder, "folder"},
      {loop, "Too many levels of symbolic links"},
      {dir_ / "absent" / "p.dat", "No such file"},
  };
  for (const bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      core::ReplaceFileOptions options;
      options.unnamedTemporary = unnamed;
      const core::FileOutcome saved = core::ReplaceFile(c.file, "new contents", options);
      EXPECT_FALSE(saved.ok()) << c.file;
      EXPECT_NE(saved.error.find(c.reason), std::string::npos) << c.file << ": " << saved.error;
    }
  }
  EXPECT_EQ(ReadAll(readOnly), "keep me");
  EXPECT_EQ(Mode(readOnly), 0444u);
  EXPECT_EQ(ReadAll(ownerOnly), "keep me");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(Names(), before) << "no temporary left, nothing created";
}

// The refusals the system makes, seen by an ordinary user (as root, in a child that gave up
// root): in a folder of the user's, a file whose owner may only read it, though others may write
// it, so that only the system's check refuses it; a writable file in a folder where no temporary
// can be made.
TEST_F(SafeFile, AnOrdinaryUserGetsTheSystemsReasonAndNothingChanges) {
  const fs::path theirs = dir_ / "theirs", readOnlyForOwner = theirs / "mine.dat", closed = dir_ / "closed",
                 inClosed = closed / "p.dat";
  fs::create_directory(theirs);
  WriteAll(readOnlyForOwner, "keep me");
  ASSERT_EQ(::chmod(readOnlyForOwner.c_str(), 0466), 0);
  fs::create_directory(closed);
  WriteAll(inClosed, "keep me");
  ASSERT_EQ(::chmod(inClosed.c_str(), 0666), 0);
  for (const fs::path& owned : {theirs, readOnlyForOwner, inClosed})
    ASSERT_EQ(::chown(owned.c_str(), test_support::UnprivilegedUid(), test_support::UnprivilegedGid()), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  const std::set<std::string> beforeTheirs = Names(theirs), beforeClosed = Names(closed);

  for (const fs::path& file : {readOnlyForOwner, inClosed}) {
    for (const bool unnamed : {true, false}) {
      const std::string reason = test_support::RunUnprivileged([&] {
        core::ReplaceFileOptions options;
        options.unnamedTemporary = unnamed;
        const core::FileOutcome saved = core::ReplaceFile(file, "new contents", options);
        return saved.ok() ? std::string("saved") : saved.error;
      });
      EXPECT_NE(reason.find("Permission denied"), std::string::npos) << file << ": " << reason;
      EXPECT_EQ(ReadAll(file), "keep me") << file;
    }
  }
  EXPECT_EQ(Mode(readOnlyForOwner), 0466u);
  EXPECT_EQ(Names(theirs), beforeTheirs);
  EXPECT_EQ(Names(closed), beforeClosed);
  ::chmod(closed.c_str(), 0755);
}

TEST_F(SafeFile, AFailedWriteRemovesTheTemporaryAndKeepsTheOldFile) {
  const fs::path file = dir_ / "p.dat";
  WriteAll(file, "old");
  // The file size limit makes the temporary's write fail half way, as a full disk would.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit limit{}, saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  limit = saved;
  limit.rlim_cur = 1000;
  for (const bool unnamed : {true, false}) {
    core::ReplaceFileOptions options;
    options.unnamedTemporary = unnamed;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const core::FileOutcome result = core::ReplaceFile(file, std::string(100000, 'n'), options);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("File too large"), std::string::npos) << result.error;
    EXPECT_EQ(ReadAll(file), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"p.dat"}) << (unnamed ? "unnamed" : "named");
  }
  ::sigaction(SIGXFSZ, &previous, nullptr);
}

// A file system of the test's own with little room: a tmpfs mounted for it, where mounting is
// allowed (root, as in CI, outside a container that forbids it).
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, std::size_t bytes) : at_(at) {
    fs::create_directories(at);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) == 0)
      mounted_ = true;
    else
      whyNot_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return whyNot_; }
  std::size_t Free() const {
    struct statvfs st {};
    return ::statvfs(at_.c_str(), &st) == 0 ? static_cast<std::size_t>(st.f_bavail) * st.f_frsize : 0;
  }
  // Fills the disk with a file of its own until only `bytes` are left.
  void LeaveFree(std::size_t bytes) {
    const std::size_t fill = Free() - bytes;
    WriteAll(at_ / "filler", std::string(fill, '\0'));
    ASSERT_EQ(Free(), bytes);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string whyNot_;
};

// Several names, one file: on a disk too full for the new contents every name keeps the whole
// old file and the save says it failed; with room for them every name gets the whole new one.
TEST_F(SafeFile, AHardLinkedSaveOnANearlyFullDiskIsAllNewOrAllOld) {
  constexpr std::size_t Page = 4096;
  const std::string oldText(10 * Page, 'o'), newText(25 * Page, 'n');  // 15 pages more
  const struct {
    const char* what;
    std::size_t free;
    bool saved;
  } cases[] = {
      {"room for a whole copy but not for it and the growth", 30 * Page, true},
      {"room for the growth only", 16 * Page, true},
      {"less room than the growth", 8 * Page, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path at = dir_ / ("disk" + std::to_string(i));
    SmallDisk disk(at, 256 * Page);
    if (!disk.Mounted())
      GTEST_SKIP() << "mounting a small tmpfs is not permitted here (" << disk.WhyNot()
                   << "); the seam test covers the rewrite that fails part way";
    const fs::path a = at / "a.dat", b = at / "b.dat";
    WriteAll(a, oldText);
    fs::create_hard_link(a, b);
    disk.LeaveFree(c.free);
    struct stat before {};
    ASSERT_EQ(::stat(a.c_str(), &before), 0);

    const core::FileOutcome result = core::ReplaceFile(b, newText);
    EXPECT_EQ(result.ok(), c.saved) << result.error;
    const std::string expected = c.saved ? newText : oldText;
    EXPECT_TRUE(ReadAll(a) == expected) << "a.dat holds " << ReadAll(a).size() << " bytes";
    EXPECT_TRUE(ReadAll(b) == expected) << "b.dat holds " << ReadAll(b).size() << " bytes";
    struct stat after {};
    ASSERT_EQ(::stat(a.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    if (!c.saved) {
      EXPECT_NE(result.error.find("No space left on device"), std::string::npos) << result.error;
      EXPECT_NE(result.error.find("left as it was"), std::string::npos) << result.error;
    }
    EXPECT_EQ(Names(at), (std::set<std::string>{"a.dat", "b.dat", "filler"})) << "no temporary left";
  }
}

// The rewrite in place failing part way, wherever the disk runs out: the old contents are
// written back, or, when even that fails, the failure says the file may be damaged.
TEST_F(SafeFile, AHardLinkedSaveFailingPartWayWritesTheOldContentsBack) {
  const std::string oldText(20000, 'o'), newText(50000, 'n');
  const struct {
    const char* what;
    std::size_t failAt;  // the offset of the first piece refused
    bool restoreFails;   // the writing back is refused from there too
    const char* told;
  } cases[] = {
      {"at the first piece", 0, false, "left as it was"},
      {"half way", 24576, false, "left as it was"},
      {"beyond the old length", 40960, false, "left as it was"},
      {"half way, and the old contents cannot be written back", 8192, true, "may be damaged"},
  };
  const fs::path a = dir_ / "a.dat", b = dir_ / "b.dat";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(b);
    WriteAll(a, oldText);
    fs::create_hard_link(a, b);
    bool refused = false;
    core::ReplaceFileOptions options;
    options.inPlaceWriteError = [&](std::size_t offset) {
      if (offset < c.failAt || (refused && !c.restoreFails)) return 0;
      refused = true;
      return ENOSPC;
    };
    const core::FileOutcome result = core::ReplaceFile(a, newText, options);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("No space left on device"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.told), std::string::npos) << result.error;
    EXPECT_EQ(ReadAll(a), ReadAll(b)) << "one file under both names";
    if (!c.restoreFails) {
      EXPECT_TRUE(ReadAll(b) == oldText) << "b.dat holds " << ReadAll(b).size() << " bytes";
    }
    EXPECT_EQ(fs::hard_link_count(a), 2u);
    EXPECT_EQ(Names(), (std::set<std::string>{"a.dat", "b.dat"})) << "no temporary left";
  }
}

TEST_F(SafeFile, ASaveKilledBeforeTheReplaceLeavesTheOldFileAndTheNextSaveRemovesItsTemporary) {
  const fs::path file = dir_ / "p.dat";
  bool hasUnnamed = false;
#ifdef O_TMPFILE
  const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
  hasUnnamed = probe >= 0;
  if (probe >= 0) ::close(probe);
#endif

  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
    WriteAll(file, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      core::ReplaceFileOptions options;
      options.unnamedTemporary = unnamed;
      options.beforeReplace = [] { ::raise(SIGKILL); };  // the complete copy is synced: the worst moment
      core::ReplaceFile(file, "never seen", options);
      ::_exit(0);  // only reached when the hook did not run
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not interrupted";
    EXPECT_EQ(ReadAll(file), "old");

    const std::set<std::string> left = Names();
    if (unnamed && hasUnnamed) {
      EXPECT_EQ(left, std::set<std::string>{"p.dat"}) << "an unnamed temporary leaves nothing";
    }
    // The named one stays behind: what the next save must clear away.
    if (!unnamed) {
      EXPECT_EQ(left.size(), 2u);
    }
    for (const std::string& name : left) {
      if (name != "p.dat") {
        EXPECT_EQ(name.rfind(".p.dat.", 0), 0u) << name;
      }
    }
    // A stale temporary neither blocks the next save nor is read in place of the file, and the
    // next save removes it.
    ASSERT_TRUE(core::ReplaceFile(file, unnamed ? "next" : "after").ok());
    EXPECT_EQ(ReadAll(file), unnamed ? "next" : "after");
    EXPECT_EQ(Names(), std::set<std::string>{"p.dat"}) << "a temporary older than the save is left";
  }
}

// The clean-up before a save takes only what a killed save of the same name left: everything
// that merely looks like it, or that a running save still holds, stays as it is.
TEST_F(SafeFile, TheNextSaveRemovesOnlyItsOwnStaleTemporaries) {
  const fs::path file = dir_ / "p.dat", victim = dir_ / "victim";
  WriteAll(victim, "precious");
  const std::string tag = "0123456789abcdef";
  const std::string stale = ".p.dat." + tag + ".tmp";
  const std::set<std::string> kept = {
      ".p.dat.0123456789ABCDEF.tmp",  // upper case: never made by a save
      ".p.dat.0123456789abcde.tmp",   // one digit short
      ".p.dat." + tag + ".tmp~",      // a copy an editor made
      ".q.dat." + tag + ".tmp",       // another file's
      "p.dat." + tag + ".tmp",        // not hidden
      ".p.dat.1111111111111111.tmp",  // a link to a file of the user's
      ".p.dat.2222222222222222.tmp",  // a second name of another file
      ".p.dat.3333333333333333.tmp",  // held by a save still running
      ".p.dat.4444444444444444.tmp",  // a folder
      ".p.dat.5555555555555555.tmp",  // a FIFO
  };
  for (const std::string& name : kept) WriteAll(dir_ / name, "theirs");
  fs::remove(dir_ / ".p.dat.1111111111111111.tmp");
  fs::create_symlink(victim, dir_ / ".p.dat.1111111111111111.tmp");
  fs::remove(dir_ / ".p.dat.2222222222222222.tmp");
  fs::create_hard_link(victim, dir_ / ".p.dat.2222222222222222.tmp");
  const int running = ::open((dir_ / ".p.dat.3333333333333333.tmp").c_str(), O_RDWR);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);
  fs::remove(dir_ / ".p.dat.4444444444444444.tmp");
  fs::create_directory(dir_ / ".p.dat.4444444444444444.tmp");
  fs::remove(dir_ / ".p.dat.5555555555555555.tmp");
  ASSERT_EQ(::mkfifo((dir_ / ".p.dat.5555555555555555.tmp").c_str(), 0600), 0);
  std::set<std::string> others = kept;
  if (::geteuid() == 0) {  // another user's file under our pattern
    const std::string theirs = ".p.dat.6666666666666666.tmp";
    WriteAll(dir_ / theirs, "theirs");
    ASSERT_EQ(::chown((dir_ / theirs).c_str(), test_support::UnprivilegedUid(), test_support::UnprivilegedGid()), 0);
    others.insert(theirs);
  }

  for (const bool hardLinked : {false, true}) {
    SCOPED_TRACE(hardLinked ? "a hard-linked target" : "a plain target");
    WriteAll(file, "old");
    if (hardLinked) fs::create_hard_link(file, dir_ / "p-link.dat");
    WriteAll(dir_ / stale, "left by a killed save");
    ASSERT_TRUE(core::ReplaceFile(file, "new").ok());
    EXPECT_EQ(ReadAll(file), "new");
    std::set<std::string> expected = others;
    expected.insert({"p.dat", "victim"});
    if (hardLinked) expected.insert("p-link.dat");
    EXPECT_EQ(Names(), expected) << "only the stale temporary goes";
    EXPECT_EQ(ReadAll(victim), "precious");
    for (const std::string& name : others) {
      if (fs::is_regular_file(fs::symlink_status(dir_ / name)) && name.find("2222") == std::string::npos) {
        EXPECT_EQ(ReadAll(dir_ / name), "theirs") << name;
      }
    }
    if (hardLinked) fs::remove(dir_ / "p-link.dat");
  }
  ::close(running);
}

}  // namespace
