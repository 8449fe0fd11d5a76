// ds521-preset run as a user would: make and show agree with the core, and every refusal
// exits non-zero with its reason and writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/ScratchFolder.h"
#include "core/Catalogue.h"
#include "core/Preset.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;

// Starts the preset tool as a separate process and checks its exit code, its two output streams
// and the files it leaves. A test puts files into the fixture's scratch folder, calls Tool, and
// compares the ToolRun it gets back with text built from a core::ParamImage. The expected file
// bytes come from the core's own line builder, so these tests prove agreement with the core, not
// the encoding itself. Exit 1 stands for refused input or files, 2 for a misused command line.
struct ToolRun {
  int exit = -1;
  std::string out;
  std::string err;
};

class PresetTool : public testing::Test {
 protected:
  static std::string Quoted(const std::string& text) {
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  // Runs the tool through the shell with `input` on standard input.
  ToolRun Tool(const std::string& arguments, const std::string& input = "") {
    // The three files lie in the same folder as the test's own files, so a test must not use these
    // names itself.
    const fs::path in = dir_ / "stdin.txt", out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    WriteAll(in, input);
    // A tool that blocks fails the test (exit 124) instead of hanging it.
    const std::string command = "timeout 60 " + Quoted(DS521_PRESET_PATH) + " " + arguments + " <" +
                                Quoted(in.string()) + " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    const int status = std::system(command.c_str());
    ToolRun run;
    // A shell ended by a signal has no exit code; -1 then matches none of the codes the tests
    // expect.
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    // Removed once read, so that a test comparing the folder's names before and after a run sees
    // just what the tool itself left there.
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return run;
  }
  std::string PathArg(const std::string& name) const { return Quoted((dir_ / core::PathFromUtf8(name)).string()); }

  // The image make is expected to start from: cells the input does not mention keep these values.
  static core::ParamImage StartImage() {
    core::ParamImage image;
    core::WriteEqDefaults(image);
    return image;
  }
  // What show prints for a file holding `image`.
  static std::string Listing(const core::ParamImage& image) {
    std::string text;
    // Groups differ in how many columns they use, but each row takes GroupRowSize cells in the
    // image. The listing therefore skips the unused end of a row, while the index still counts it.
    for (int g = 0; g < core::GroupCount; ++g)
      for (int j = 0; j < core::PresetCellsOfGroup(g); ++j)
        text += std::to_string(g) + ' ' + std::to_string(j) + ' ' + std::to_string(image[g * core::GroupRowSize + j]) + '\n';
    return text;
  }
  // Every line ends in CR LF, the last one included, because the tests compare whole files byte
  // for byte.
  static std::string FileText(const core::ParamImage& image) {
    std::string text;
    for (const std::string& line : core::BuildPresetLines(image)) text += line + "\r\n";
    return text;
  }

  // The space and the Chinese characters put quoting and UTF-8 paths to the test in every run.
  // This member must stay above dir_, which is initialised from it.
  testing_support::ScratchFolder scratch_{"ds521 tool 测试 "};
  const fs::path dir_ = scratch_.Path();
};

TEST_F(PresetTool, MakeWritesTheSaveFileAndShowListsIt) {
  core::ParamImage expected = StartImage();
  expected[1 * 601 + 0] = 101;  // the later of two lines for one cell wins
  // Rows are 601 cells long, so group 3, column 552 is cell 3 * 601 + 552 = 2355.
  expected[3 * 601 + 552] = -5;
  expected[0 * 601 + 69] = 2147483647;
  // Mixes what the parser has to accept: an empty line, a CR LF ending, leading blanks, a tab and
  // several spaces between fields, and a last line without a newline.
  const std::string input = "1 0 100\n\n3 552 -5\r\n  0\t69   2147483647\n1 0 101";

  const ToolRun made = Tool("make " + PathArg("新 preset.dat"), input);
  ASSERT_EQ(made.exit, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(ReadAll(dir_ / core::PathFromUtf8("新 preset.dat")), FileText(expected));

  const ToolRun shown = Tool("show " + PathArg("新 preset.dat"));
  ASSERT_EQ(shown.exit, 0) << shown.err;
  EXPECT_EQ(shown.out, Listing(expected));

  // The listing is valid input again: it rebuilds the same file.
  const ToolRun again = Tool("make " + PathArg("copy.dat"), shown.out);
  ASSERT_EQ(again.exit, 0) << again.err;
  EXPECT_EQ(ReadAll(dir_ / "copy.dat"), FileText(expected));
}

TEST_F(PresetTool, MakeRefusesABadLineAndWritesNothing) {
  // In order: a field missing, a field that is no number, one too many, group 4 and group -1, the
  // column just past the end of groups 0, 1 and 3, a negative column, 2^31 (one more than a signed
  // 32-bit value holds), and a fraction.
  const char* const badLines[] = {"1 0", "1 0 x", "1 0 7 9", "4 0 1", "-1 0 1", "0 70 1",
                                  "1 415 1", "3 553 1", "1 -1 1", "1 0 2147483648", "1.5 0 1"};
  WriteAll(dir_ / "old.dat", "old contents");
  for (const char* bad : badLines) {
    // Good lines surround the bad one, so the tool may neither keep what it read before it nor go
    // on after it, and the reported number must be 2, not a count of errors.
    const ToolRun fresh = Tool("make " + PathArg("fresh.dat"), std::string("2 3 4\n") + bad + "\n1 1 1\n");
    EXPECT_EQ(fresh.exit, 1) << bad;
    EXPECT_NE(fresh.err.find("line 2"), std::string::npos) << bad << ": " << fresh.err;
    EXPECT_FALSE(fs::exists(dir_ / "fresh.dat")) << bad;

    // The same refusal over an existing file: opening the target for writing before the input is
    // checked would already have emptied it.
    const ToolRun old = Tool("make " + PathArg("old.dat"), bad);
    EXPECT_EQ(old.exit, 1) << bad;
    EXPECT_EQ(ReadAll(dir_ / "old.dat"), "old contents") << bad;
  }
}

TEST_F(PresetTool, MakeReportsAFailedSave) {
  const ToolRun run = Tool("make " + PathArg("no folder/p.dat"), "1 0 1\n");
  EXPECT_EQ(run.exit, 1);
  EXPECT_NE(run.err.find("No such file"), std::string::npos) << run.err;
}

TEST_F(PresetTool, ShowRefusesWhatTheImportRefuses) {
  std::vector<std::string> lines = core::BuildPresetLines(StartImage());
  const auto text = [](const std::vector<std::string>& ls) {
    std::string t;
    for (const std::string& l : ls) t += l + "\r\n";
    return t;
  };
  std::vector<std::string> header = lines, removed = lines, badPair = lines, outside = lines;
  // A properly encoded line with other text, so the refusal must come from the decoded header.
  header[0] = core::EncodePresetLine("DS521 88");
  removed.erase(removed.begin() + 500);
  // "g" is no hexadecimal digit, and the message has to quote the pair that failed.
  badPair[1200].replace(4, 2, "g7");
  // 2400 ^ 1000 is 2696, so the line holds "2696 1000" and XOR of the two numbers gives 2400
  // again. As a cell index that is group 3, column 597, beyond column 552, the last one make takes
  // there.
  outside[1000] = core::EncodePresetLine(std::to_string(2400 ^ 1000) + " 1000");
  struct Case {
    const char* name;
    std::string contents;
    const char* reason;
  };
  const Case cases[] = {
      {"header.dat", text(header), "wrong format"},
      {"removed.dat", text(removed), "damaged"},
      {"outside.dat", text(outside), "damaged"},
      {"pair.dat", text(badPair), "\"g7\""},
      {"empty.dat", "", "wrong format"},
  };
  for (const Case& c : cases) {
    WriteAll(dir_ / c.name, c.contents);
    const ToolRun run = Tool(std::string("show ") + PathArg(c.name));
    EXPECT_EQ(run.exit, 1) << c.name;
    // No partial listing may appear before the damage is found, even when it sits far down the
    // file.
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.name << ": " << run.err;
  }
  const ToolRun missing = Tool("show " + PathArg("absent.dat"));
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
}

// What the user set on a file survives `make`: a refusal exits 1 with the reason and changes
// nothing in the folder; a link and a private mode are kept.
TEST_F(PresetTool, MakeLeavesAloneWhatItMustNotReplace) {
  WriteAll(dir_ / "locked.dat", "old contents");
  // Root passes permission checks, and replacing a file by rename needs no write permission on it,
  // so the refusal cannot be left to a failing open or rename.
  ASSERT_EQ(::chmod((dir_ / "locked.dat").c_str(), 0444), 0);
  // Opening a FIFO with nobody at the other end blocks; Tool's time limit would turn that into
  // exit 124.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.dat").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder.dat");
  // The link points to itself, so resolving it ends in the system's error for too many links.
  fs::create_symlink("loop.dat", dir_ / "loop.dat");
  const auto names = [this] {
    std::vector<std::string> list;
    for (const auto& e : fs::directory_iterator(dir_)) list.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; without sorting, two equal folders could compare as
    // different.
    std::sort(list.begin(), list.end());
    return list;
  };
  const std::vector<std::string> before = names();
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"locked.dat", "Permission denied"},  // as root too
      {"fifo.dat", "FIFO"},
      {"folder.dat", "folder"},
      {"loop.dat", "symbolic links"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(std::string("make ") + PathArg(c.file), "1 0 1\n");
    EXPECT_EQ(run.exit, 1) << c.file;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.file << ": " << run.err;
    EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadAll(dir_ / "locked.dat"), "old contents");
  EXPECT_EQ(fs::status(dir_ / "locked.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.dat"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder.dat"));
  // Also catches a temporary file left behind by a refused save.
  EXPECT_EQ(names(), before);

  WriteAll(dir_ / "private.dat", "old contents");
  ASSERT_EQ(::chmod((dir_ / "private.dat").c_str(), 0600), 0);
  // The target is relative to the link's own folder, not to the directory the tests run in.
  fs::create_symlink("private.dat", dir_ / "link.dat");
  const ToolRun made = Tool("make " + PathArg("link.dat"), "1 0 1\n");
  ASSERT_EQ(made.exit, 0) << made.err;
  // A rename onto the link's path would replace the link by a plain file and leave private.dat
  // with its old contents.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.dat"));
  core::ParamImage expected = StartImage();
  expected[1 * 601 + 0] = 1;
  EXPECT_EQ(ReadAll(dir_ / "private.dat"), FileText(expected));
  // A newly created replacement would get its mode from the umask unless 0600 were carried over.
  EXPECT_EQ(fs::status(dir_ / "private.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PresetTool, ShowRefusesWhatIsNoPresetFileWithoutReadingIt) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo.dat").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder.dat");
  WriteAll(dir_ / "huge.dat", "");
  // Grows the empty file to 100 * 2^20 = 104857600 bytes, the size the message must name.
  fs::resize_file(dir_ / "huge.dat", 100u << 20);
  const struct {
    std::string arg;
    const char* reason;
  } cases[] = {
      {PathArg("fifo.dat"), "FIFO"},
      {PathArg("folder.dat"), "folder"},
      {"/dev/zero", "device"},
      {PathArg("huge.dat"), "104857600 bytes"},
  };
  // Reading would block on the FIFO and find no end in /dev/zero, so both would run into the time
  // limit and exit 124 instead of 1.
  for (const auto& c : cases) {
    const ToolRun run = Tool("show " + c.arg);
    EXPECT_EQ(run.exit, 1) << c.arg;
    EXPECT_EQ(run.out, "") << c.arg;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.arg << ": " << run.err;
  }
}

TEST_F(PresetTool, UsageAndHelp) {
  const ToolRun help = Tool("--help");
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("show FILE"), std::string::npos);
  EXPECT_NE(help.out.find("make FILE"), std::string::npos);
  EXPECT_NE(help.out.find("GROUP COLUMN VALUE"), std::string::npos);

  // No command, an unknown one, a file missing for each command, and one file too many. The last
  // names files no test creates here, yet must count as misuse (2), not as a failed read (1).
  const char* const misuse[] = {"", "frobnicate", "show", "make", "show a.dat b.dat"};
  for (const char* args : misuse) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.exit, 2) << '"' << args << '"';
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

}  // namespace
