// Preset lines and files: the exact text written, the checks on reading, all-or-nothing reading
// and saves that never destroy the file they replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "core/Preset.h"
#ifndef _WIN32
#include "Unprivileged.h"
#endif

namespace {

namespace fs = std::filesystem;
using core::ParamImage;
using core::PresetStatus;

// Exercises the preset format from a single scrambled line up to a saved file. An image becomes
// text lines whose data numbers are XORed with the line number, and the text is then scrambled
// into hex; reading undoes this and stores cells once the whole input has passed its checks. An
// image of varied values serves as the source and one filled with a sentinel as the target, so an
// untouched cell can be told from a stored one. The file tests add what a save must preserve when
// it succeeds and when it fails.
constexpr int Flat(int group, int column) { return group * core::GroupRowSize + column; }

// Every cell different, negatives and the 32-bit extremes among them.
ParamImage VariedImage() {
  ParamImage image;
  // The magnitudes i * 37 + 11 are all different and none is 777, so the sentinel -777 cannot turn
  // up as a source value.
  for (int i = 0; i < core::CellCount; ++i) image[i] = (i % 7 == 0 ? -1 : 1) * (i * 37 + 11);
  image[Flat(1, 0)] = 120;
  image[Flat(0, 0)] = 0;
  image[Flat(2, 5)] = INT32_MIN;
  image[Flat(3, 552)] = INT32_MAX;
  image[Flat(0, 69)] = -65536;
  return image;
}

ParamImage SentinelImage() {
  ParamImage image;
  image.cells().fill(-777);
  return image;
}

// A file keeps the leading columns of the first groups; the rest of those rows, and the later
// rows, must survive a read untouched.
bool IsStored(int flat) {
  const int group = flat / core::GroupRowSize;
  return group < core::GroupCount && flat % core::GroupRowSize < core::PresetCellsOfGroup(group);
}

// EXPECT reports a failed decode and lets the caller go on; the ASSERT forms do not compile in a
// function that returns a value.
std::vector<std::string> Decoded(const std::vector<std::string>& scrambled) {
  core::DecodedPreset decoded;
  EXPECT_TRUE(core::DecodePresetLines(scrambled, decoded).ok());
  return decoded.lines;
}

std::string Plain(const std::string& scrambled) {
  std::string plain;
  EXPECT_TRUE(core::DecodePresetLine(scrambled, plain));
  return plain;
}

// Nine characters are one more than the key's eight bytes, so the last pair shows the key starting
// over.
TEST(PresetLine, EncodesWithTheCyclingKeyAndReadsEitherCase) {
  // D^3A S^7C 5^15 2^E2 1^94 ' '^5B 8^C8 9^06, then the key starts over: 0^3A.
  EXPECT_EQ(core::EncodePresetLine("DS521 890"), "7E2F20D0A57BF03F0A");
  std::string plain;
  ASSERT_TRUE(core::DecodePresetLine("7e2f20d0a57bf03f0a", plain));
  EXPECT_EQ(plain, "DS521 890");
  ASSERT_TRUE(core::DecodePresetLine("7E2f2", plain));  // odd last character ignored
  EXPECT_EQ(plain, "DS");
  EXPECT_EQ(Plain(core::EncodePresetLine("-2147483648 17")), "-2147483648 17");
}

// Pairs are counted from the start of the line, so 7E2FG020 fails at G0. A blank is refused as
// well, although the usual C number parsers would skip it in front of the 2.
TEST(PresetLine, NonHexPairIsAnErrorNamingThePair) {
  std::string plain, error;
  EXPECT_FALSE(core::DecodePresetLine("7E2FG020", plain, &error));
  EXPECT_NE(error.find("\"G0\""), std::string::npos) << error;
  EXPECT_FALSE(core::DecodePresetLine("7E 2", plain, &error));
  EXPECT_NE(error.find("\" 2\""), std::string::npos) << error;
}

// Empty pieces are kept: n separators give n + 1 pieces, so a doubled or trailing space changes
// the piece count and later checks can notice it.
TEST(PresetLine, SplitText) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"528 48", {"528", "48"}},       {"Intoal: 1455", {"Intoal:", "1455"}},
      {"a  b", {"a", "", "b"}},        {"ab", {"ab"}},
      {"a ", {"a", ""}},               {"", {""}},
      {" x y ", {"", "x", "y", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(core::SplitText(c.text, ' '), c.pieces) << '"' << c.text << '"';
}

TEST(PresetBuild, FileHasTheFixedLayout) {
  const std::vector<std::string> lines = core::BuildPresetLines(VariedImage());
  // 2 header lines + 1453 cells + 1 trailer = 1456.
  ASSERT_EQ(lines.size(), 1456u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    ASSERT_FALSE(line.empty()) << i;
    ASSERT_EQ(line.size() % 2, 0u) << i;
    ASSERT_TRUE(std::all_of(line.begin(), line.end(),
                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }))
        << i << ": " << line;
  }
  EXPECT_EQ(Plain(lines[0]), "DS521 89");     // 252 ^ 0xA5
  EXPECT_EQ(Plain(lines[1]), "Korvane 164");  // 1 ^ 0xA5
  EXPECT_EQ(Plain(lines[2]), "2 2");          // system cell 0 holding 0
  EXPECT_EQ(Plain(lines[72]), "528 48");      // first music cell holding 120
  EXPECT_EQ(Plain(lines[1455]), "Intoal: 1455");
  // Group boundaries: last system cell (69) on line 71, last effect cell (552) on line 1454.
  EXPECT_EQ(Plain(lines[71]), std::to_string(69 ^ 71) + ' ' + std::to_string(71 ^ -65536));
  EXPECT_EQ(Plain(lines[1454]), std::to_string((1800 + 552) ^ 1454) + ' ' + std::to_string(1454 ^ INT32_MAX));
}

TEST(PresetRead, RoundTripStoresEveryKeptCellAndNothingElse) {
  const ParamImage source = VariedImage();
  const std::vector<std::string> plain = Decoded(core::BuildPresetLines(source));
  ASSERT_TRUE(core::CheckPresetHeader(plain).ok());
  ParamImage target = SentinelImage();
  const core::PresetReadResult result = core::ApplyPresetLines(plain, target);
  ASSERT_TRUE(result.ok()) << result.message;
  int stored = 0;
  for (int i = 0; i < core::CellCount; ++i) {
    if (IsStored(i)) {
      ++stored;
      ASSERT_EQ(target[i], source[i]) << "cell " << i;
    } else {
      ASSERT_EQ(target[i], -777) << "cell " << i << " is not kept in a file";
    }
  }
  EXPECT_EQ(stored, core::PresetCellCount);
}

TEST(PresetRead, SwappedLinesDecodeToOtherCellsAndValues) {
  ParamImage source;
  source[Flat(0, 8)] = 500;   // line 10
  source[Flat(3, 98)] = 700;  // line 1000
  std::vector<std::string> plain = Decoded(core::BuildPresetLines(source));
  std::swap(plain[10], plain[1000]);
  // The two header lines give no entry, so line n is entry n - 2.
  std::vector<core::PresetEntry> entries;
  ASSERT_TRUE(core::ParsePresetData(plain, entries).ok());
  // Both numbers are combined with the line number, so the moved lines name other cells.
  EXPECT_EQ(entries[10 - 2], (core::PresetEntry{1, 560, 350}));
  EXPECT_EQ(entries[1000 - 2], (core::PresetEntry{1, 402, 534}));

  ParamImage target = SentinelImage();
  ASSERT_TRUE(core::ApplyPresetLines(plain, target).ok());
  EXPECT_EQ(target[Flat(0, 8)], -777);
  EXPECT_EQ(target[Flat(3, 98)], -777);
  EXPECT_EQ(target[Flat(1, 560)], 350);
  EXPECT_EQ(target[Flat(1, 402)], 534);
}

TEST(PresetRead, RemovedLineIsDamagedAndStoresNothing) {
  std::vector<std::string> plain = Decoded(core::BuildPresetLines(VariedImage()));
  // The trailer still says 1455 while 1454 lines now stand before it, and each data line after the
  // gap would be decoded with a number one too low.
  plain.erase(plain.begin() + 700);
  ParamImage target = SentinelImage();
  const core::PresetReadResult result = core::ApplyPresetLines(plain, target);
  EXPECT_EQ(result.status, PresetStatus::Damaged);
  EXPECT_NE(result.message.find("damaged"), std::string::npos) << result.message;
  EXPECT_EQ(target, SentinelImage());
}

TEST(PresetRead, FileCutShortAfterAZeroCellIsDamaged) {
  // A data line of a cell holding 0 reads "a n": its second number is its own line number,
  // so as the last line of a cut file it would count the lines before it like a trailer.
  ParamImage source = VariedImage();
  source[Flat(1, 10)] = 0;
  std::vector<std::string> plain = Decoded(core::BuildPresetLines(source));
  const int cut = 2 + core::PresetCellsOfGroup(0) + 10;  // the line of music cell 10
  ASSERT_EQ(core::SplitText(plain[static_cast<std::size_t>(cut)], ' ')[1], std::to_string(cut));
  plain.resize(static_cast<std::size_t>(cut) + 1);
  ParamImage target = SentinelImage();
  EXPECT_EQ(core::ApplyPresetLines(plain, target).status, PresetStatus::Damaged);
  EXPECT_EQ(target, SentinelImage());
}

TEST(PresetRead, ShortenedFileWithMatchingTrailerUpdatesOnlyItsCells) {
  const ParamImage source = VariedImage();
  std::vector<std::string> plain = Decoded(core::BuildPresetLines(source));
  // Header, the first five system cells, and a trailer counting the seven lines before it.
  plain.resize(7);
  // The trailer is compared with the lines actually present, not with the full 1455, so a file
  // with fewer cells is valid.
  plain.push_back("Intoal: 7");
  ParamImage target = SentinelImage();
  ASSERT_TRUE(core::ApplyPresetLines(plain, target).ok());
  for (int i = 0; i < core::CellCount; ++i) ASSERT_EQ(target[i], i < 5 ? source[i] : -777) << "cell " << i;
}

TEST(PresetRead, HeaderCheck) {
  struct Case {
    const char* line0;
    const char* line1;
    PresetStatus status;
    const char* named;  // text the message must contain
  };
  // The header numbers must give 252 and 1 after XOR with 0xA5, so a bare 252 is refused, and so
  // is 165, which gives 0. A number that cannot be read at all is a parse error, not a wrong
  // format.
  const Case cases[] = {
      {"DS521 89", "Korvane 164", PresetStatus::Ok, ""},
      {"XYZ 89", "Whatever 164", PresetStatus::Ok, ""},  // the words are not compared
      {"DS521 252", "Korvane 1", PresetStatus::WrongFormat, "wrong format"},
      {"DS521 89", "Korvane 165", PresetStatus::WrongFormat, "wrong format"},
      {"DS52189", "Korvane 164", PresetStatus::ParseError, "\"DS52189\""},
      {"DS521 89", "Korvane 16x", PresetStatus::ParseError, "\"16x\""},
      {"DS521 ", "Korvane 164", PresetStatus::ParseError, "\"\""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines{c.line0, c.line1, "Intoal: 2"};
    const core::PresetReadResult result = core::CheckPresetHeader(lines);
    EXPECT_EQ(result.status, c.status) << c.line0 << " / " << c.line1;
    EXPECT_NE(result.message.find(c.named), std::string::npos) << result.message;
  }
  // With one line the second header number is absent; that has to end as a refusal, not as an
  // access past the end.
  EXPECT_EQ(core::CheckPresetHeader(std::vector<std::string>{"DS521 89"}).status, PresetStatus::WrongFormat);
}

// A single bad data line anywhere, the last one included, must leave the image untouched.
TEST(PresetRead, BadDataLineStoresNothing) {
  struct Case {
    int line;
    std::string text;
    PresetStatus status;
    const char* named;
  };
  // Encodes an address and a value for line n as the writer does, which lets a case carry an
  // address the writer never produces.
  const auto at = [](int n, int address, int value) {
    return std::to_string(address ^ n) + ' ' + std::to_string(value ^ n);
  };
  const Case cases[] = {
      {1400, "1400 x4", PresetStatus::ParseError, "\"x4\""},
      {1454, "12", PresetStatus::ParseError, "\"12\""},
      {1454, "", PresetStatus::ParseError, "line 1455"},
      {900, "1 2 3", PresetStatus::ParseError, "\"1 2 3\""},
      {900, "99999999999 1", PresetStatus::ParseError, "\"99999999999\""},
      {900, "1 +2", PresetStatus::ParseError, "\"+2\""},
      {1453, at(1453, 2400, 5), PresetStatus::Damaged, "2400"},  // group 4: no cell of the file
      {1453, at(1453, -1, 5), PresetStatus::Damaged, "-1"},
      {3, at(3, INT32_MAX, 5), PresetStatus::Damaged, "damaged"},
  };
  const std::vector<std::string> good = Decoded(core::BuildPresetLines(VariedImage()));
  for (const Case& c : cases) {
    std::vector<std::string> plain = good;
    plain[static_cast<std::size_t>(c.line)] = c.text;
    ParamImage target = SentinelImage();
    const core::PresetReadResult result = core::ApplyPresetLines(plain, target);
    EXPECT_EQ(result.status, c.status) << c.text;
    EXPECT_NE(result.message.find(c.named), std::string::npos) << result.message;
    EXPECT_EQ(target, SentinelImage()) << c.text;
  }
}

TEST(PresetRead, TrailerWithoutNumberIsAParseError) {
  std::vector<std::string> plain = Decoded(core::BuildPresetLines(ParamImage{}));
  // Without the blank the trailer is a single piece with no number to compare, so it is reported
  // as unreadable rather than as a wrong count.
  plain.back() = "Intoal:1455";
  ParamImage target = SentinelImage();
  const core::PresetReadResult result = core::ApplyPresetLines(plain, target);
  EXPECT_EQ(result.status, PresetStatus::ParseError);
  EXPECT_NE(result.message.find("\"Intoal:1455\""), std::string::npos) << result.message;
  EXPECT_EQ(target, SentinelImage());
}

using testing_support::ReadAll;
using testing_support::WriteAll;

class PresetFile : public testing::Test {
 protected:
  // Lists the names directly inside the folder. A directory iterator has no specified order, so
  // callers compare the size or a single name.
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }
  // Declared before dir_ because members are initialised in declaration order and dir_ takes its
  // path from here. The name puts blanks and Chinese characters into the path of each test file.
  testing_support::ScratchFolder scratch_{"preset test 预设 "};
  const fs::path dir_ = scratch_.Path();
};

TEST_F(PresetFile, SaveAndReadBackUnderANameWithSpacesAndChinese) {
  const fs::path file = dir_ / core::PathFromUtf8("我的 预设 1.dat");
  const ParamImage source = VariedImage();
  const core::PresetWriteResult saved = core::SavePresetFile(file, source);
  ASSERT_TRUE(saved.ok) << saved.message;
  EXPECT_EQ(Entries(), std::vector<fs::path>{file.filename()}) << "no temporary file left behind";

  const std::string bytes = ReadAll(file);
  std::string expected;
  // Each line ends in CR LF, the last one included, whatever the platform.
  for (const std::string& line : core::BuildPresetLines(source)) expected += line + "\r\n";
  EXPECT_EQ(bytes, expected);

  ParamImage target = SentinelImage();
  const core::PresetReadResult read = core::ReadPresetFile(file, target);
  ASSERT_TRUE(read.ok()) << read.message;
  for (int i = 0; i < core::CellCount; ++i) ASSERT_EQ(target[i], IsStored(i) ? source[i] : -777) << i;
}

TEST_F(PresetFile, ReadsLowerCaseHexAndOtherLineBreaks) {
  std::string text;
  for (std::string line : core::BuildPresetLines(VariedImage())) {
    std::transform(line.begin(), line.end(), line.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    text += line + "\n";
  }
  text.pop_back();  // no break after the last line
  const fs::path file = dir_ / "lower.dat";
  WriteAll(file, text);
  ParamImage target;
  const core::PresetReadResult result = core::ReadPresetFile(file, target);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(target[Flat(2, 5)], INT32_MIN);
  EXPECT_EQ(target[Flat(3, 552)], INT32_MAX);
}

TEST_F(PresetFile, ReadRefusals) {
  const std::vector<std::string> good = core::BuildPresetLines(VariedImage());
  const auto join = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  };
  std::vector<std::string> badPair = good;
  badPair[1300][5] = 'Q';  // late in the file: nothing before it may be stored either
  std::vector<std::string> wrongHeader = good;
  // This line decodes without trouble, so the refusal comes from its number: the valid one is 1 ^
  // 0xA5 = 164.
  wrongHeader[1] = core::EncodePresetLine("Korvane 2");

  struct Case {
    const char* name;
    std::string text;
    PresetStatus status;
    std::string named;
  };
  const Case cases[] = {
      {"bad pair.dat", join(badPair), PresetStatus::ParseError, "line 1301"},
      {"header.dat", join(wrongHeader), PresetStatus::WrongFormat, "wrong format"},
      {"empty.dat", "", PresetStatus::WrongFormat, "wrong format"},
  };
  for (const Case& c : cases) {
    const fs::path file = dir_ / c.name;
    WriteAll(file, c.text);
    ParamImage target = SentinelImage();
    const core::PresetReadResult result = core::ReadPresetFile(file, target);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_NE(result.message.find(c.named), std::string::npos) << result.message;
    EXPECT_EQ(target, SentinelImage()) << c.name;
  }
}

TEST_F(PresetFile, MissingFileIsAnIoErrorWithTheReason) {
  ParamImage target = SentinelImage();
  const core::PresetReadResult result = core::ReadPresetFile(dir_ / "absent.dat", target);
  EXPECT_EQ(result.status, PresetStatus::IoError);
  EXPECT_NE(result.message.find("absent.dat"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("No such file"), std::string::npos) << result.message;
  EXPECT_EQ(target, SentinelImage());
}

TEST_F(PresetFile, WhatCannotBeAPresetIsRefusedBeforeItIsRead) {
  const fs::path huge = dir_ / "huge.dat";
  WriteAll(huge, "");
  fs::resize_file(huge, 100u << 20);  // sparse; once read, split and decoded whole before the refusal
#ifdef _WIN32
  const fs::path device = "NUL";
  const char* deviceReason = "device";
#else
  // Opening a FIFO for reading normally blocks until a writer opens it, and none does here, so a
  // plain open would not return.
  const fs::path device = dir_ / "fifo.dat";
  const char* deviceReason = "FIFO";
  ASSERT_EQ(::mkfifo(device.c_str(), 0644), 0);
#endif
  const struct {
    fs::path file;
    std::string reason;
  } cases[] = {{huge, "104857600 bytes"}, {device, deviceReason}};
  for (const auto& c : cases) {
    ParamImage target = SentinelImage();
    // A separate thread lets the test give up after 20 seconds. std::launch::async matters: a
    // deferred call would not start before get(), and wait_for would not report a time-out. The
    // captured references stay valid because get() is reached before target goes out of scope.
    auto read = std::async(std::launch::async, [&] { return core::ReadPresetFile(c.file, target); });
    if (read.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      ADD_FAILURE() << c.file << ": the read blocked";
#ifndef _WIN32
      // Without a writer the blocked open would not return and get() below would hang. Closing the
      // stream at the end of this block then gives the reader its end of file.
      std::ofstream release(c.file);  // opens the FIFO's other end
#endif
    }
    const core::PresetReadResult result = read.get();
    EXPECT_EQ(result.status, PresetStatus::IoError) << c.file;
    EXPECT_NE(result.message.find(c.reason), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(core::PathToUtf8(c.file.filename())), std::string::npos) << result.message;
    EXPECT_EQ(target, SentinelImage());
  }
}

TEST_F(PresetFile, SaveKeepsWhatTheUserSetOnTheFile) {
  const std::vector<std::string> lines = core::BuildPresetLines(VariedImage());
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";

  const fs::path locked = dir_ / "locked.dat";
  WriteAll(locked, "previous contents");
  // On POSIX, replacing a file by rename needs write permission on the folder, not on the file.
  // The save has to look at the file's own permission, or a file made read-only would be replaced.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const core::PresetWriteResult refused = core::WritePresetFile(locked, lines);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.message.find("Permission denied"), std::string::npos) << refused.message;
  EXPECT_EQ(ReadAll(locked), "previous contents");
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);

#ifndef _WIN32  // symbolic links on Windows need a privilege most users lack
  // A private preset behind a link: the link stays, the file stays private, the bytes are exact.
  const fs::path real = dir_ / "private.dat", link = dir_ / "link.dat";
  WriteAll(real, "previous contents");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("private.dat", link);
  // A rename onto the link's own path would put a plain file in its place, so the save has to
  // replace what the link points to.
  const core::PresetWriteResult saved = core::WritePresetFile(link, lines);
  ASSERT_TRUE(saved.ok) << saved.message;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(real), bytes);
  // A new file starts with the process's default permissions, so the owner-only ones of the old
  // file have to be carried over.
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries().size(), 3u) << "no temporary left";
#endif
}

TEST_F(PresetFile, SaveReplacesAnExistingFile) {
  const fs::path file = dir_ / "old.dat";
  // The old file is longer than the new one, which takes at most 34 bytes for each of its 1456
  // lines, so bytes left over from it would fail the read as non-hex text.
  WriteAll(file, std::string(100000, 'x'));
  ASSERT_TRUE(core::SavePresetFile(file, VariedImage()).ok);
  ParamImage target;
  ASSERT_TRUE(core::ReadPresetFile(file, target).ok());
  EXPECT_EQ(target[Flat(1, 0)], 120);
  EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(PresetFile, FailedSaveKeepsTheTargetAndLeavesNoTemporary) {
  // The target is a folder: everything is written, only the final rename fails.
  const fs::path folder = dir_ / "taken";
  fs::create_directory(folder);
  WriteAll(folder / "inside.txt", "keep");
  const core::PresetWriteResult result = core::SavePresetFile(folder, VariedImage());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("taken"), std::string::npos) << result.message;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ReadAll(folder / "inside.txt"), "keep");
  // Compares the whole listing, so a temporary left after the failed rename would show as a second
  // entry.
  EXPECT_EQ(Entries(), std::vector<fs::path>{"taken"});

  const core::PresetWriteResult noFolder = core::SavePresetFile(dir_ / "absent" / "p.dat", VariedImage());
  EXPECT_FALSE(noFolder.ok);
  EXPECT_NE(noFolder.message.find("No such file"), std::string::npos) << noFolder.message;
}

#ifndef _WIN32
TEST_F(PresetFile, SaveIntoReadOnlyFolderKeepsTheOldFile) {
  // The user may write the file but not the folder, so no temporary can be made beside it.
  const fs::path file = dir_ / "old.dat";
  WriteAll(file, "previous contents");
  // Giving a file to another user needs root, and a failure stops the test here. Once the reduced
  // user owns the file, writing to it directly is permitted, so the refusal has to come from the
  // folder.
  ASSERT_EQ(::chown(file.c_str(), test_support::UnprivilegedUid(), test_support::UnprivilegedGid()), 0);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const std::string message = test_support::RunUnprivileged([&] {
    const core::PresetWriteResult result = core::SavePresetFile(file, VariedImage());
    return result.ok ? std::string("saved") : result.message;
  });
  EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
  // The save must give up rather than fall back to overwriting in place, where an interruption
  // could leave half a preset.
  EXPECT_EQ(ReadAll(file), "previous contents");
  EXPECT_EQ(Entries().size(), 1u);
}
#endif

}  // namespace
