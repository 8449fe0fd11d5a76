// Copying one mode of a channel, or only its equaliser, onto another mode of the same channel:
// which cells move, named as "music:2" or "music:2/eq" on a command line, and what the copy
// would change in an image.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CellDiff.h"
#include "ParamImage.h"

namespace core {

// A mode of music (1), microphone (2) or effect (3), or only the equaliser of that mode.
struct ModePart {
  int group = MusicGroup;
  int mode = 0;  // from 0
  bool eqOnly = false;
  bool operator==(const ModePart&) const = default;
};

struct ModePartParse {
  std::optional<ModePart> part;
  std::string error;  // why the text names no mode
};
// "music:2", "mic:1", "effect:6" (modes counted from 1 as their names count them), the mode's
// name after the channel ("effect:EFF2"), and "/eq" for the equaliser alone.
ModePartParse ParseModePart(std::string_view text);
// "Music 2" / "Music 2 · Music-PEQ" / "Effect EFF2 · EQ" in the language asked for.
std::string ModePartName(const ModePart& part, bool english);

// Offsets of the block a copy carries: every offset of the block, or for the equaliser its
// band cells, band and equaliser bypass flags and the high-pass where the channel has one.
std::vector<int> CopiedOffsets(int group, bool eqOnly);

// Why `from` cannot be copied onto `to` ("" when it can): another channel, the same mode, or
// the whole mode onto an equaliser.
std::string CopyRefusal(const ModePart& from, const ModePart& to);
// The cells of `to` that take the values of `from` and differ from them now.
CellDiff CopyDiff(const ParamImage& image, const ModePart& from, const ModePart& to);

}  // namespace core
