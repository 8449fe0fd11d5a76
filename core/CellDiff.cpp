// Cell diffs, the frames or blocks that restore them, and the A/B slots.
#include "core/CellDiff.h"

#include <algorithm>

#include "core/Frames.h"

namespace core {

namespace {

// Columns of a group's row that its blocks cover.
int CoveredColumns(int group) { return (HighestMode[static_cast<std::size_t>(group)] + 1) * ModeBlockSize; }

// Visits cells in ascending order and skips the columns at the end of a row that no mode block
// covers.
template <class Visit>
void ForEachBlockCell(Visit visit) {
  for (int g = 0; g < GroupCount; ++g)
    for (int c = 0; c < CoveredColumns(g); ++c) visit(g * GroupRowSize + c);
}

}  // namespace

void CellDiff::Note(int cell, std::int32_t before, std::int32_t after) {
  // Edits touch a handful of cells: a linear search beats any index here.
  for (CellChange& c : changes_)
    if (c.cell == cell) {
      // The first `before` stays, so 5 to 7 followed by 7 to 9 is kept as one change, 5 to 9.
      c.after = after;
      return;
    }
  changes_.push_back({cell, before, after});
}

// Repeated notes can bring a cell back to its first value (5 to 7 to 5); such entries would
// restore nothing.
void CellDiff::Compact() {
  std::erase_if(changes_, [](const CellChange& c) { return c.before == c.after; });
}

CellDiff CellDiff::Between(const ParamImage& from, const ParamImage& to) {
  CellDiff diff;
  ForEachBlockCell([&](int cell) {
    if (from[cell] != to[cell]) diff.changes_.push_back({cell, from[cell], to[cell]});
  });
  return diff;
}

void CellDiff::WriteInto(ParamImage& image, DiffSide side) const {
  for (const CellChange& c : changes_) image[c.cell] = side == DiffSide::After ? c.after : c.before;
}

// Negatives are refused first because division truncates toward zero: -1 would land in group 0
// with column -1 and pass the test below.
bool IsBlockCell(int cell) {
  if (cell < 0) return false;
  const int group = cell / GroupRowSize;
  return group < GroupCount && cell % GroupRowSize < CoveredColumns(group);
}

// Does no range check, so the cell should already have passed IsBlockCell.
CellPlace PlaceOf(int cell) {
  const int group = cell / GroupRowSize;
  const int column = cell % GroupRowSize;
  return {group, column / ModeBlockSize, column % ModeBlockSize};
}

std::vector<int> BlockCells(int number) {
  const BlockId id = UploadBlockId(number);
  std::vector<int> cells(ModeBlockSize);
  for (int j = 0; j < ModeBlockSize; ++j) cells[static_cast<std::size_t>(j)] = CellIndex(id.group, id.mode, j);
  return cells;
}

// Fills either `frames` or `blocks`, never both. An address carries group and offset but no mode,
// so frames are chosen only if every changed cell outside the system group lies in its group's
// mode given by `modes`.
RestorePlan PlanRestore(const CellDiff& diff, DiffSide side, const std::array<std::uint8_t, GroupCount>& modes) {
  RestorePlan plan;
  std::vector<int> blocks;
  bool reachable = true;
  std::vector<std::pair<std::uint16_t, std::int32_t>> system, others;
  for (const CellChange& c : diff.changes()) {
    if (!IsBlockCell(c.cell)) continue;  // spare cells are never sent
    const CellPlace at = PlaceOf(c.cell);
    const int block = UploadBlockNumber({at.group, at.mode});
    if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
    if (at.group != SystemGroup && at.mode != modes[static_cast<std::size_t>(at.group)]) reachable = false;
    const auto address = static_cast<std::uint16_t>(at.group * 256 + at.offset);
    const std::int32_t value = side == DiffSide::After ? c.after : c.before;
    (at.group == SystemGroup ? system : others).emplace_back(address, value);
  }
  const std::size_t frameCount = system.size() + others.size();
  // Compares total bytes, and a tie goes to frames. With no block cells changed both sides are 0
  // and the plan stays empty.
  if (reachable && frameCount * CommandFrameSize <= blocks.size() * BlockFrameSize) {
    // System frames go ahead of all others, each set in the order of the diff.
    plan.frames = std::move(system);
    plan.frames.insert(plan.frames.end(), others.begin(), others.end());
  } else {
    std::sort(blocks.begin(), blocks.end());
    plan.blocks = std::move(blocks);
  }
  return plan;
}

AbSlots::Saved AbSlots::CopyLive(const ParamImage& image) {
  // Taken before the overwrite, so that Restore can undo the copy.
  Saved saved{started_, other_};
  other_ = image;
  started_ = true;
  return saved;
}

void AbSlots::Restore(const Saved& saved) {
  started_ = saved.started;
  other_ = saved.other;
}

// Swaps the two images by exchanging only the block cells that differ. In the returned diff, After
// is what `image` now holds and Before is what went to the other slot.
CellDiff AbSlots::Switch(ParamImage& image) {
  CellDiff diff = CellDiff::Between(image, other_);
  for (const CellChange& c : diff.changes()) {
    other_[c.cell] = c.before;
    image[c.cell] = c.after;
  }
  live_ ^= 1;
  return diff;
}

}  // namespace core
