// The PC's copy of every processor parameter: 11 rows of 601 signed cells in one flat table,
// with the mode-block layout shared by the link, the editors, the equaliser and the presets.
#pragma once

#include <array>
#include <cstdint>

namespace core {

inline constexpr int GroupRowSize = 601;
inline constexpr int RowCount = 11;
inline constexpr int CellCount = RowCount * GroupRowSize;  // 6611
inline constexpr int ModeBlockSize = 69;
inline constexpr int GroupCount = 4;  // system, music, microphone, effect
inline constexpr int BlockTotal = 21;

enum Group : int { SystemGroup = 0, MusicGroup = 1, MicGroup = 2, EffectGroup = 3 };

// Highest mode number of groups 0..3.
inline constexpr std::array<int, GroupCount> HighestMode{0, 5, 5, 7};

// Flat index of a cell; a column past 600 runs on into the next row, as the table is flat.
constexpr int CellIndex(int group, int mode, int offset) {
  return group * GroupRowSize + mode * ModeBlockSize + offset;
}

class ParamImage {
 public:
  using Cells = std::array<std::int32_t, CellCount>;

  std::int32_t& operator[](int flat) { return cells_[static_cast<std::size_t>(flat)]; }
  std::int32_t operator[](int flat) const { return cells_[static_cast<std::size_t>(flat)]; }
  std::int32_t Cell(int group, int mode, int offset) const { return (*this)[CellIndex(group, mode, offset)]; }

  static constexpr bool Contains(int flat) { return flat >= 0 && flat < CellCount; }

  Cells& cells() { return cells_; }
  const Cells& cells() const { return cells_; }
  void Clear() { cells_.fill(0); }

  bool operator==(const ParamImage&) const = default;

 private:
  Cells cells_{};
};

}  // namespace core
