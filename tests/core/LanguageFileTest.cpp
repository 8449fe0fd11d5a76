// The language file's first line decides, and only the exact letters count; the file is read
// within its bound, never blocks, and is written without replacing a read-only one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "ScratchFolder.h"
#include "core/LanguageFile.h"

namespace {

// Parsing is checked on strings in memory, then reading and writing on real files through a
// fixture that gives each test a scratch folder. A read yields a choice together with an error
// text, and a write yields an error text alone; in both an empty text means success. The failure
// cases look for a fragment of that text, so its full wording may change.
TEST(LanguageFile, OnlyTheExactFirstLineCounts) {
  using core::LanguageChoice;
  // The null case passes its length of 2, because a plain "E\0" literal would end at the null and
  // turn into the valid "E".
  const struct {
    std::string contents;
    LanguageChoice choice;
  } cases[] = {
      {"E\r\n", LanguageChoice::English},
      {"C\r\n", LanguageChoice::Chinese},
      {"E", LanguageChoice::English},          // no line break at the end
      {"E\n", LanguageChoice::English},
      {"E\r\nC\r\n", LanguageChoice::English},  // later lines are not read
      {"e\r\n", LanguageChoice::Unchanged},
      {"E \r\n", LanguageChoice::Unchanged},
      {" E\r\n", LanguageChoice::Unchanged},
      {"", LanguageChoice::Unchanged},
      {"\r\nE\r\n", LanguageChoice::Unchanged},
      {"EN\r\n", LanguageChoice::Unchanged},
      {std::string("E\0", 2), LanguageChoice::Unchanged},
  };
  for (const auto& c : cases) EXPECT_EQ(core::ParseLanguageFile(c.contents), c.choice) << c.contents;
  // The written text must parse back: true gives English here, and false gives the Chinese line
  // below.
  EXPECT_EQ(core::ParseLanguageFile(core::LanguageFileText(true)), LanguageChoice::English);
  EXPECT_EQ(core::LanguageFileText(false), "C\r\n");
}

using testing_support::ReadAll;

class LanguageFileOnDisk : public testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"aec-language-" + std::to_string(::getpid()) + "-"};
  // Members are initialised in declaration order, so this must stay below scratch_.
  const std::filesystem::path dir_ = scratch_.Path();
};

TEST_F(LanguageFileOnDisk, ReadingIsBoundedAndNeverBlocks) {
  using core::LanguageChoice;
  const auto large = dir_ / "large", good = dir_ / "good";
#ifdef _WIN32
  // A device name exists in every folder; opening the console for reading would wait for input.
  const std::filesystem::path device = "NUL";
#else
  const auto device = dir_ / "fifo";
  // A plain open of a FIFO for reading waits until some process opens it for writing, and nobody
  // does here.
  ASSERT_EQ(::mkfifo(device.c_str(), 0644), 0);
#endif
  // The first line is a valid "E", so only the size can turn the choice to Unchanged: 3 bytes plus
  // the limit gives the limit + 3 expected below.
  std::ofstream(large, std::ios::binary) << "E\r\n" << std::string(core::LanguageFileLimit, 'x');
  std::ofstream(good, std::ios::binary) << "E\r\n";
  const struct {
    std::filesystem::path file;
    LanguageChoice choice;
    std::string error;
  } cases[] = {
      {good, LanguageChoice::English, ""},
#ifdef _WIN32
      {device, LanguageChoice::Unchanged, "device"},
#else
      {device, LanguageChoice::Unchanged, "FIFO"},
#endif
      {large, LanguageChoice::Unchanged, std::to_string(core::LanguageFileLimit + 3) + " bytes"},
      {dir_, LanguageChoice::Unchanged, "folder"},
      {dir_ / "absent", LanguageChoice::Unchanged, "No such file"},
  };
  for (const auto& c : cases) {
    // The async policy forces a separate thread; a deferred call would run only inside get(), and
    // wait_for could never time out.
    auto read = std::async(std::launch::async, [&] { return core::ReadLanguageFile(c.file); });
    if (read.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      ADD_FAILURE() << c.file << ": the read blocked";
#ifndef _WIN32
      // Opening the write end lets a reader stuck in open go on, and closing it gives end of file,
      // so get() below can return. O_NONBLOCK makes this open fail at once if no reader is
      // waiting.
      const int release = ::open(c.file.c_str(), O_WRONLY | O_NONBLOCK);
      if (release >= 0) ::close(release);
#endif
    }
    const core::LanguageFileRead result = read.get();
    EXPECT_EQ(result.choice, c.choice) << c.file;
    if (c.error.empty()) {
      EXPECT_EQ(result.error, "") << c.file;
    } else {
      EXPECT_NE(result.error.find(c.error), std::string::npos) << c.file << ": " << result.error;
    }
  }
}

TEST_F(LanguageFileOnDisk, WritingFollowsALinkAndLeavesAReadOnlyFile) {
  const auto real = dir_ / "real.dat", link = dir_ / "mod.dat", locked = dir_ / "locked.dat";
#ifndef _WIN32  // symbolic links on Windows need a privilege most users lack
  // The relative target resolves against the link's own folder, and it does not exist yet, so the
  // write has to create it through the link.
  std::filesystem::create_symlink("real.dat", link);
  ASSERT_EQ(core::WriteLanguageFile(link, true), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "E\r\n");
#endif
  // Over an existing file: Windows refuses a plain rename onto an existing name.
  ASSERT_EQ(core::WriteLanguageFile(real, false), "");
  EXPECT_EQ(ReadAll(real), "C\r\n");

  std::ofstream(locked, std::ios::binary) << "C\r\n";
  std::filesystem::permissions(
      locked,
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
  const std::string error = core::WriteLanguageFile(locked, true);
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(locked), "C\r\n");
  // Windows refuses to delete a read-only file, so the write permission comes back before the
  // fixture is torn down.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

}  // namespace
