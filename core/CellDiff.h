// What one edit did to the image, as cells with their values before and after, and which
// frames or blocks bring the processor from one side of it to the other. Also the two
// whole-image slots of the A/B comparison.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ParamImage.h"

namespace core {

struct CellChange {
  int cell = 0;  // flat index
  std::int32_t before = 0;
  std::int32_t after = 0;
  bool operator==(const CellChange&) const = default;
};

enum class DiffSide { Before, After };

// Cells in the order they were first changed; a cell changed again keeps its first "before".
class CellDiff {
 public:
  void Note(int cell, std::int32_t before, std::int32_t after);
  // Drops the cells that ended where they started.
  void Compact();
  // The cells of the 21 blocks where `from` and `to` differ, in cell order.
  static CellDiff Between(const ParamImage& from, const ParamImage& to);

  void WriteInto(ParamImage& image, DiffSide side) const;
  bool empty() const { return changes_.empty(); }
  std::size_t size() const { return changes_.size(); }
  const std::vector<CellChange>& changes() const { return changes_; }

 private:
  std::vector<CellChange> changes_;
};

// True for the cells a block frame carries: system 0..68, and every mode's block of music,
// microphone and effect. Spare rows and columns are never sent.
bool IsBlockCell(int cell);
// Group, mode and offset of a block cell.
struct CellPlace {
  int group = 0;
  int mode = 0;
  int offset = 0;
};
CellPlace PlaceOf(int cell);
// The flat cells of one block (upload number 0..20), in offset order.
std::vector<int> BlockCells(int number);

// How to bring the processor to one side of a diff: single value frames (address, value) when
// every cell lies in the block the processor's address reaches (the system block, or the
// current mode's block of its group) and they take fewer bytes than the blocks would; otherwise
// the blocks that hold a changed cell, as upload numbers in upload order. The system cells go
// first, so that a mode cell reaches the processor before the values of the mode it selects.
struct RestorePlan {
  std::vector<std::pair<std::uint16_t, std::int32_t>> frames;
  std::vector<int> blocks;
};
RestorePlan PlanRestore(const CellDiff& diff, DiffSide side, const std::array<std::uint8_t, GroupCount>& modes);

// Two whole images to compare by ear. The live slot's settings are the image itself; the other
// slot is kept here. Nothing to switch to until the live slot has been copied once.
class AbSlots {
 public:
  bool Started() const { return started_; }
  int Live() const { return live_; }  // 0 A, 1 B
  const ParamImage& Other() const { return other_; }

  // The other slot becomes a copy of `image` (the live settings); returns what it held before
  // and whether it had been started, so that the copy can be taken back.
  struct Saved {
    bool started = false;
    ParamImage other;
  };
  Saved CopyLive(const ParamImage& image);
  void Restore(const Saved& saved);
  // The other slot goes live: `image` is rewritten to it and the old live settings are kept as
  // the other slot. Returns the cells that changed. Switching twice gives back the start.
  CellDiff Switch(ParamImage& image);

 private:
  bool started_ = false;
  int live_ = 0;
  ParamImage other_;
};

}  // namespace core
