// Cell diffs, the frames or blocks that restore one side of them, and the A/B slots.
#include <gtest/gtest.h>

#include <set>

#include "core/CellDiff.h"
#include "core/Frames.h"

namespace {

using core::CellDiff;
using core::CellIndex;
using core::DiffSide;
using Frames = std::vector<std::pair<std::uint16_t, std::int32_t>>;

// Cell 700 goes from 10 to 11 and then from 11 to 14, and the diff keeps one change from 10 to 14.
// Cell 5 goes from 1 to 2 and back, so its first before equals its last after and Compact removes
// it; that is why the size is checked after Compact.
TEST(CellDiff, KeepsTheFirstBeforeAndTheLastAfterAndDropsWhatEndedWhereItStarted) {
  CellDiff diff;
  diff.Note(700, 10, 11);
  diff.Note(5, 1, 2);
  diff.Note(700, 11, 14);
  diff.Note(5, 2, 1);  // back where it started
  diff.Compact();
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(diff.changes()[0], (core::CellChange{700, 10, 14}));

  core::ParamImage image;
  diff.WriteInto(image, DiffSide::After);
  EXPECT_EQ(image[700], 14);
  diff.WriteInto(image, DiffSide::Before);
  EXPECT_EQ(image[700], 10);
}

// Four cells differ, but one change comes back. Offset 68 of group 3, mode 7 is the last cell
// inside a block; the other three sit just past the end of one, where a bound that is one too
// large would first pick them up.
TEST(CellDiff, BetweenImagesSeesOnlyTheCellsOfTheBlocks) {
  core::ParamImage a, b;
  b[CellIndex(3, 7, 68)] = 1;     // last effect cell
  b[CellIndex(0, 0, 69)] = 1;     // spare column of the system row
  b[CellIndex(1, 6, 0)] = 1;      // past music's six modes
  b[4 * core::GroupRowSize] = 1;  // spare row
  const CellDiff diff = CellDiff::Between(a, b);
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(diff.changes()[0].cell, CellIndex(3, 7, 68));
}

TEST(CellDiff, TheCellsOfEachBlockAreItsSixtyNineInOrder) {
  std::set<int> all;
  for (int number = 0; number < core::BlockTotal; ++number) {
    const std::vector<int> cells = core::BlockCells(number);
    const core::BlockId id = core::UploadBlockId(number);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(core::ModeBlockSize));
    EXPECT_EQ(cells.front(), CellIndex(id.group, id.mode, 0)) << number;
    EXPECT_EQ(cells.back(), CellIndex(id.group, id.mode, 68)) << number;
    for (const int cell : cells) EXPECT_TRUE(core::IsBlockCell(cell)) << number;
    // The set drops duplicates, so a cell that belonged to two blocks would bring the total below
    // 21 * 69 = 1449.
    all.insert(cells.begin(), cells.end());
  }
  EXPECT_EQ(all.size(), 21u * 69u) << "no cell in two blocks";
}

class PlanRestoreTest : public ::testing::Test {
 protected:
  std::array<std::uint8_t, core::GroupCount> modes{0, 2, 0, 5};
};

// An address has the group in its high byte and the offset in its low byte, so group 1, offset 6
// is 0x0106. The mode has no place in it, so a frame can only stand for a cell of the group's
// current mode. The music cell is noted first, yet the system frame 0x0017 (offset 23) must lead.
TEST_F(PlanRestoreTest, FewCellsOfTheCurrentBlocksGoAsFramesSystemFirst) {
  CellDiff diff;
  diff.Note(CellIndex(1, 2, 6), 120, 150);  // music band 3 gain in the current mode
  diff.Note(CellIndex(0, 0, 23), 1, 2);     // the music mode
  diff.Note(CellIndex(3, 5, 0), 100, 90);
  EXPECT_EQ(core::PlanRestore(diff, DiffSide::After, modes).frames, (Frames{{0x0017, 2}, {0x0106, 150}, {0x0300, 90}}));
  const core::RestorePlan back = core::PlanRestore(diff, DiffSide::Before, modes);
  EXPECT_EQ(back.frames, (Frames{{0x0017, 1}, {0x0106, 120}, {0x0300, 100}}));
  EXPECT_TRUE(back.blocks.empty());
}

// One cell outside the current modes turns the whole plan into blocks: the music cell could go as
// a frame, but its block 3 is sent beside microphone block 10 and no frames remain.
TEST_F(PlanRestoreTest, ACellOfAnotherModeOrMoreFramesThanBlockBytesGoAsBlocks) {
  CellDiff other;
  other.Note(CellIndex(1, 2, 0), 120, 121);
  other.Note(CellIndex(2, 3, 0), 120, 121);  // microphone mode 3 while mode 0 is current
  const core::RestorePlan plan = core::PlanRestore(other, DiffSide::After, modes);
  EXPECT_TRUE(plan.frames.empty());
  EXPECT_EQ(plan.blocks, (std::vector<int>{core::UploadBlockNumber({1, 2}), core::UploadBlockNumber({2, 3})}));

  // 20 frames of 7 bytes fit in one block of 144; the 21st does not.
  CellDiff many;
  for (int i = 0; i < 20; ++i) many.Note(CellIndex(3, 5, i), 0, 1);
  EXPECT_EQ(core::PlanRestore(many, DiffSide::After, modes).frames.size(), 20u);
  many.Note(CellIndex(3, 5, 20), 0, 1);
  const core::RestorePlan block = core::PlanRestore(many, DiffSide::After, modes);
  EXPECT_TRUE(block.frames.empty());
  EXPECT_EQ(block.blocks, (std::vector<int>{core::UploadBlockNumber({3, 5})}));
}

TEST(AbSlots, CopyStartsTheComparisonAndSwitchingTwiceGivesBackTheStart) {
  core::ParamImage image;
  image[CellIndex(1, 0, 0)] = 120;
  core::AbSlots ab;
  EXPECT_FALSE(ab.Started());
  const core::AbSlots::Saved saved = ab.CopyLive(image);
  EXPECT_TRUE(ab.Started());

  image[CellIndex(1, 0, 0)] = 200;    // A edited after the copy
  image[5 * core::GroupRowSize] = 9;  // a spare cell stays as it is
  const core::ParamImage a = image;
  // Slot B holds the image as it was at the copy, so the diff runs from the edited 200 back to
  // 120, and the call changes the image itself too.
  const CellDiff toB = ab.Switch(image);
  EXPECT_EQ(ab.Live(), 1);
  ASSERT_EQ(toB.size(), 1u);
  EXPECT_EQ(toB.changes()[0], (core::CellChange{CellIndex(1, 0, 0), 200, 120}));
  EXPECT_EQ(image[CellIndex(1, 0, 0)], 120);
  EXPECT_EQ(image[5 * core::GroupRowSize], 9);

  ab.Switch(image);
  EXPECT_EQ(image, a);
  EXPECT_EQ(ab.Live(), 0);

  // The state that CopyLive returned is the one before the comparison, so restoring it undoes the
  // start.
  ab.Restore(saved);
  EXPECT_FALSE(ab.Started());
}

}  // namespace
