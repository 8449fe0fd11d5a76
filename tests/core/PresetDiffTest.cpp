// The change list of a preset against the image: every changed cell by page, mode and name with
// its values as shown, the collapsed form of long lists, and the blocks that carry a change.
#include <gtest/gtest.h>

#include "StartImage.h"
#include "core/Catalogue.h"
#include "core/Frames.h"
#include "core/PresetDiff.h"

namespace {

using testing_support::StartImage;

// Compares two parameter images, the device's and a file's, and checks the text shown for their
// difference. Each test makes the second image a copy of the first and alters chosen cells, so the
// diff holds just those. Naming works from a cell's group, mode and offset, the line adds both
// values in display units, and the block list maps the same cells to upload blocks. Short lists
// keep one line per cell; longer ones are grouped or cut.
struct SingleChange {
  int group, mode, offset;
  std::int32_t before, after;
  bool english;
  const char* line;
};

class OneCell : public ::testing::TestWithParam<SingleChange> {};

TEST_P(OneCell, IsListedAloneByPageModeAndName) {
  const SingleChange& c = GetParam();
  core::ParamImage device = StartImage();
  const int cell = core::CellIndex(c.group, c.mode, c.offset);
  // Both values are set by the case, so the expected line does not depend on what the start image
  // holds in this cell.
  device[cell] = c.before;
  core::ParamImage file = device;
  file[cell] = c.after;

  const core::CellDiff diff = core::CellDiff::Between(device, file);
  const std::vector<core::NamedChange> named = core::NameChanges(diff, c.english);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].cell, cell);
  EXPECT_EQ(core::ChangeLine(named[0]), c.line);
  EXPECT_EQ(core::ChangeLines(diff, c.english), std::vector<std::string>{c.line});
  EXPECT_EQ(core::ChangedBlocks(diff), std::vector<int>{core::UploadBlockNumber({c.group, c.mode})});
}

// Stored numbers are scaled for display: gain 100 is (100 - 120) / 10 = -2.0dB, threshold 30 is 30
// - 60 = -30.0dB. Equaliser bands take three cells in the order gain, Q, frequency, so offset 44 =
// 14 * 3 + 2 is the frequency of band 15.
INSTANTIATE_TEST_SUITE_P(
    AllChannelsAndTheSystem, OneCell,
    ::testing::Values(
        SingleChange{1, 1, 6, 100, 135, true, "Music 2 · Music-PEQ band 3 gain: -2.0dB → +1.5dB"},
        SingleChange{1, 1, 6, 100, 135, false, "Music 2 · Music-PEQ 第 3 段 增益: -2.0dB → +1.5dB"},
        SingleChange{1, 5, 30, 20, 100, true, "Music 6 · HPF: OFF → 100.0Hz"},
        SingleChange{1, 0, 37, 120, 95, true, "Music 1 · L/R out, Bass: +0.0dB → -2.5dB"},
        SingleChange{1, 3, 51, 0, 7, true, "Music 4 · cell 51: 0 → 7"},
        SingleChange{2, 0, 46, 60, 30, true, "MIC 1 · Comp Threshold: 0.0dB → -30.0dB"},
        SingleChange{2, 0, 46, 60, 30, false, "MIC 1 · 压限器启动阀值: 0.0dB → -30.0dB"},
        SingleChange{2, 5, 44, 15000, 14000, true, "MIC 6 · Mic-EQ band 15 frequency: 15000Hz → 14000Hz"},
        SingleChange{2, 2, 51, 50, 60, true, "MIC 3 · Direct Gain: 0.0dB → 1.0dB"},
        SingleChange{3, 4, 31, 0, 25, true, "Effect EFF1 · ECHO-A Delay: 12ms → 205ms"},
        SingleChange{3, 1, 19, 10, 25, true, "Effect KTV2 · effect EQ band 7 (B-2) Q: 1.0 → 2.5"},
        SingleChange{3, 7, 49, 0, 1, false, "效果 EFF4 · REV-PEQ 直通: OFF → ON"},
        SingleChange{1, 2, 53, 0, 1, true, "Music 3 · Music-PEQ bypass: OFF → ON"},
        SingleChange{0, 0, 5, 0, 1, true, "System · MUTE: OFF → ON"},
        SingleChange{0, 0, 5, 0, 1, false, "系统 · 系统静音: OFF → ON"},
        SingleChange{0, 0, 23, 0, 2, true, "System · Mus Mode: Music 1 → Music 3"}));

TEST(PresetDiff, ManyChangesCollapsePerEqualiserAndKeepTheFewAsLines) {
  const core::ParamImage device = StartImage();
  core::ParamImage file = device;
  for (int b = 0; b < 10; ++b) file[core::CellIndex(1, 1, 3 * b)] = 130;  // Music 2, every gain
  for (int o = 31; o < 36; ++o) file[core::CellIndex(1, 1, o)] += 1;     // five others of Music 2
  file[core::CellIndex(0, 0, 5)] = 1;
  file[core::CellIndex(3, 0, 15)] = 100;  // KTV1, first band of the second block

  const core::CellDiff diff = core::CellDiff::Between(device, file);
  // The two large sets of Music 2 shrink to a count each, while the single cells of the system and
  // KTV1 keep their values.
  EXPECT_EQ(core::ChangeLines(diff, true),
            (std::vector<std::string>{"System · MUTE: OFF → ON", "Music 2 · Music-PEQ: 10 values",
                                      "Music 2: 5 other values",
                                      "Effect KTV1 · effect EQ band 6 (B-1) gain: +0.0dB → -2.0dB"}));
  EXPECT_EQ(core::ChangeLines(diff, false)[1], "Music 2 · Music-PEQ: 10 个值");
  // Block 0 is the system, then come six music and six microphone modes, so Music 2 is block 2 and
  // KTV1 is 1 + 6 + 6 = 13.
  EXPECT_EQ(core::ChangedBlocks(diff), (std::vector<int>{0, 2, 13}));

  const std::string question = core::LoadQuestionText("/p/room.dat", diff, true);
  EXPECT_EQ(question.substr(0, question.find('\n')), "是否下载这个文件：/p/room.dat");
  // The question counts cells, not lines: 10 + 5 + 1 + 1 = 17.
  EXPECT_NE(question.find("It changes 17 values:\n  System · MUTE: OFF → ON\n"), std::string::npos) << question;
}

TEST(PresetDiff, AVeryLongListEndsSayingHowManyLinesMore) {
  const core::ParamImage device = StartImage();
  core::ParamImage file = device;
  // Two cells in each of the 21 blocks: nothing collapses, the list is cut.
  for (int n = 0; n < core::BlockTotal; ++n) {
    const core::BlockId id = core::UploadBlockId(n);
    for (const int o : {33, 34}) file[core::CellIndex(id.group, id.mode, o)] += 1;
  }
  const std::vector<std::string> lines = core::ChangeLines(core::CellDiff::Between(device, file), true, 12, 10);
  ASSERT_EQ(lines.size(), 10u);
  // 21 blocks with two cells give 42 lines. The closing line takes one of the ten places, so 9 are
  // shown and 42 - 9 = 33 remain.
  EXPECT_EQ(lines.back(), "… and 33 more lines");
}

}  // namespace
