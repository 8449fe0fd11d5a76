// SendParam and RefreshView over the parameter image.
#include "core/Params.h"

namespace core {

// The high byte of an address is the row and the low byte the offset. With music in mode 2,
// address 0x0105 gives 601 + 2 * 69 + 5 = cell 744; rows outside music, microphone and effect have
// no mode to add.
int Params::CellOf(std::uint16_t address) const {
  const int group = address >> 8;
  const int offset = address & 0xFF;
  if (group >= RowCount) return -1;
  const int column = (group >= MusicGroup && group <= EffectGroup)
                         ? CurrentMode[static_cast<std::size_t>(group)] * ModeBlockSize + offset
                         : offset;
  const int flat = group * GroupRowSize + column;
  return ParamImage::Contains(flat) ? flat : -1;
}

// An address without a cell reads as 0, just like a cell that holds 0; CellOf tells the two apart.
std::int32_t Params::Value(std::uint16_t address) const {
  const int flat = CellOf(address);
  return flat < 0 ? 0 : image_[flat];
}

void Params::SendParam(std::uint16_t address, std::int32_t value) {
  const int flat = CellOf(address);
  if (flat < 0) return;  // names no row of the image: nothing to store, nothing to send
  if (Refreshing) return;
  const std::int32_t before = image_[flat];
  image_[flat] = value;
  // Called after the image has changed and before anything is sent, also off-line and when the
  // value is the same as before.
  if (OnStore) OnStore(flat, before, value);
  if (SendsEdits()) link_.SendCommand(CmdWriteValue, address, value);
}

void Params::RefreshView(std::uint8_t selector) {
  const bool single = selector >= MusicGroup && selector <= EffectGroup;
  const int firstGroup = single ? int{selector} : int{SystemGroup};
  const int lastGroup = single ? int{selector} : int{EffectGroup};

  // A refresh can start inside another one. Only the outermost call clears the marker, so the rest
  // of the outer refresh still stores and sends nothing.
  const bool outer = !Refreshing;
  Refreshing = true;
  for (int g = firstGroup; g <= lastGroup; ++g) {
    // Read when the group's turn comes: showing system cells 23..25 has set the modes by then.
    const int mode = g == SystemGroup ? 0 : CurrentMode[static_cast<std::size_t>(g)];
    for (int i = 0; i < ModeBlockSize; ++i) {
      const auto address = static_cast<std::uint16_t>(g * 256 + i);
      if (view_) view_->ShowParam(address, image_[CellIndex(g, mode, i)]);
    }
  }
  if (view_) view_->ShowBypassBoxes();
  if (outer) Refreshing = false;
  // This comes after the marker is cleared, since UpdateEqCurves returns at once while it is set.
  if (view_) view_->UpdateEqCurves();
}

void Params::SelectMode(int group, int mode) {
  if (group < MusicGroup || group > EffectGroup || mode < 0 || mode > HighestMode[static_cast<std::size_t>(group)])
    return;
  // The mode is set first so that RefreshView shows the new block. SendParam comes last because it
  // ignores a store while the refresh is running; its address is below 256 and so names a system
  // cell.
  CurrentMode[static_cast<std::size_t>(group)] = static_cast<std::uint8_t>(mode);
  RefreshView(static_cast<std::uint8_t>(group));
  SendParam(static_cast<std::uint16_t>(ModeSelectorOffset[group]), mode);
}

}  // namespace core
