// The careful save and the bounded read where Windows differs most: names beyond the ANSI code
// page, the replace over an existing file (a plain rename onto it fails there), backslashes and
// drive letters, read-only files, device names and hard links. Runs on Linux and under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ScratchFolder.h"
#include "core/Preset.h"
#include "core/SafeFile.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef ReplaceFile  // windows.h's macro would rename core::ReplaceFile
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;

class SafeFileEverywhere : public testing::Test {
 protected:
  std::set<fs::path> Names() const {
    std::set<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename());
    return names;
  }
  // Chinese, as most users' folders are; a preset folder of a Windows user looks like this.
  testing_support::ScratchFolder scratch_{"预设 文件夹 "};
  const fs::path dir_ = scratch_.Path();
};

TEST_F(SafeFileEverywhere, SavesIntoAChineseFolderAndOverAnExistingFile) {
  const fs::path file = dir_ / core::PathFromUtf8("我的预设.dat");
  // The way a user or a file dialog names it: UTF-8 text of the whole path, on Windows also with
  // backslashes and the drive letter.
  std::vector<fs::path> names = {file, core::PathFromUtf8(core::PathToUtf8(fs::absolute(file)))};
#ifdef _WIN32
  const std::string absolute = core::PathToUtf8(fs::absolute(file));
  ASSERT_EQ(absolute[1], ':') << absolute;
  ASSERT_NE(absolute.find('\\'), std::string::npos) << absolute;
  std::string forward = absolute;
  for (char& c : forward) c = c == '\\' ? '/' : c;
  names.push_back(core::PathFromUtf8(forward));
#endif
  const std::string texts[] = {"first\r\nsecond\r\n", "a longer second version\r\n\r\n", "x\r\n"};
  for (const fs::path& name : names) {
    for (const std::string& text : texts) {  // created, then replaced twice
      const core::FileOutcome saved = core::ReplaceFile(name, text);
      ASSERT_TRUE(saved.ok()) << core::PathToUtf8(name) << ": " << saved.error;
      EXPECT_EQ(ReadAll(file), text) << "exactly these bytes: CR LF once, nothing translated";
      std::string read;
      ASSERT_TRUE(core::ReadBoundedFile(name, 1 << 20, read).ok());
      EXPECT_EQ(read, text);
    }
    EXPECT_EQ(Names(), std::set<fs::path>{file.filename()}) << "no temporary left";
    fs::remove(file);
  }
}

TEST_F(SafeFileEverywhere, ReadOnlyFilesFoldersAndDevicesAreLeftAsTheyAre) {
  const fs::path locked = dir_ / core::PathFromUtf8("只读.dat"), folder = dir_ / "folder.dat";
  std::ofstream(locked, std::ios::binary) << "keep me";
  fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::create_directory(folder);
#ifdef _WIN32
  const fs::path device = "NUL";  // a device name exists in every folder
#else
  const fs::path device = "/dev/null";
#endif
  const std::set<fs::path> before = Names();
  const struct {
    fs::path file;
    const char* reason;
  } cases[] = {{locked, "Permission denied"}, {folder, "folder"}, {device, "device"}};
  for (const auto& c : cases) {
    const core::FileOutcome saved = core::ReplaceFile(c.file, "new contents");
    EXPECT_FALSE(saved.ok()) << c.file;
    EXPECT_NE(saved.error.find(c.reason), std::string::npos) << c.file << ": " << saved.error;
  }
  EXPECT_EQ(ReadAll(locked), "keep me");
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(Names(), before) << "no temporary left";

  std::string contents = "stale";
  EXPECT_NE(core::ReadBoundedFile(device, 1 << 20, contents).error.find("device"), std::string::npos);
  EXPECT_NE(core::ReadBoundedFile(folder, 1 << 20, contents).error.find("folder"), std::string::npos);
  const core::FileOutcome tooLarge = core::ReadBoundedFile(locked, 6, contents);
  EXPECT_NE(tooLarge.error.find("7 bytes"), std::string::npos) << tooLarge.error;
  EXPECT_EQ(contents, "");
}

TEST_F(SafeFileEverywhere, AFileThatChangesWhileBeingReadIsRefused) {
  const fs::path file = dir_ / "moving.dat";
  for (const bool grow : {true, false}) {
    std::ofstream(file, std::ios::binary) << std::string(300000, 'a');  // several chunks
    bool changed = false;
    core::ReadFileOptions options;
    options.afterEachChunk = [&] {
      if (changed) return;
      changed = true;
      if (grow) std::ofstream(file, std::ios::binary | std::ios::app) << "more";
      else fs::resize_file(file, 1000);
    };
    std::string contents;
    const core::FileOutcome read = core::ReadBoundedFile(file, 1 << 20, contents, options);
    EXPECT_NE(read.error.find("changed while it was being read"), std::string::npos) << grow << ": " << read.error;
    EXPECT_EQ(contents, "");
  }
}

TEST_F(SafeFileEverywhere, EveryHardLinkSeesTheNewContents) {
  const fs::path a = dir_ / "a.dat", b = dir_ / core::PathFromUtf8("别名.dat");
  std::ofstream(a, std::ios::binary) << "old contents, longer than the new";
  fs::create_hard_link(a, b);
  ASSERT_TRUE(core::ReplaceFile(b, "new").ok());
  EXPECT_EQ(ReadAll(a), "new");
  EXPECT_EQ(ReadAll(b), "new");
#ifndef _WIN32  // MinGW's count is always 1
  EXPECT_EQ(fs::hard_link_count(a), 2u);
#endif
  EXPECT_EQ(Names(), (std::set<fs::path>{a.filename(), b.filename()}));
}

#ifdef _WIN32
// A file another program holds open without sharing it cannot be replaced: the save fails with
// a reason, the file stays, and the complete temporary is removed.
TEST_F(SafeFileEverywhere, AFileHeldByAnotherProgramFailsCleanly) {
  const fs::path file = dir_ / "held.dat";
  std::ofstream(file, std::ios::binary) << "kept";
  const HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const core::FileOutcome saved = core::ReplaceFile(file, "new contents");
  ::CloseHandle(held);
  EXPECT_FALSE(saved.ok());
  EXPECT_NE(saved.error.find("Permission denied"), std::string::npos) << saved.error;
  EXPECT_EQ(ReadAll(file), "kept");
  EXPECT_EQ(Names(), std::set<fs::path>{file.filename()}) << "no temporary left";
}
#endif

}  // namespace
