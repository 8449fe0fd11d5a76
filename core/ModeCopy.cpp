// Mode copies: the cells they carry and what they change.
#include "core/ModeCopy.h"

#include <cctype>
#include <charconv>

#include "core/Catalogue.h"
#include "core/PresetDiff.h"

namespace core {

namespace {

// The cast to unsigned char matters because std::tolower is undefined for a negative char, which a
// byte above 0x7F can be.
std::string Lower(std::string_view text) {
  std::string out;
  for (const char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

ModeTable TableOf(int group) {
  return group == MusicGroup ? ModeTable::Music : group == MicGroup ? ModeTable::Mic : ModeTable::Effect;
}

}  // namespace

ModePartParse ParseModePart(std::string_view text) {
  const std::string lower = Lower(text);
  // The text is split at the first colon, and lowering it beforehand makes both the channel and
  // the mode name match in any case.
  const std::size_t colon = lower.find(':');
  if (colon == std::string::npos) return {std::nullopt, "\"" + std::string(text) + "\" names no mode (music:2, mic:1/eq)"};
  const std::string channel = lower.substr(0, colon);
  std::string rest = lower.substr(colon + 1);
  ModePart part;
  if (channel == "music") part.group = MusicGroup;
  else if (channel == "mic" || channel == "microphone") part.group = MicGroup;
  else if (channel == "effect") part.group = EffectGroup;
  else return {std::nullopt, "\"" + channel + "\" is no channel (music, mic, effect)"};
  // The suffix has to come off before the number or name is read: "mic:1/eq" leaves "1" here.
  if (rest.ends_with("/eq")) {
    part.eqOnly = true;
    rest.resize(rest.size() - 3);
  }
  // HighestMode counts from 0, so the effect channel with 7 has 8 modes.
  const int modes = HighestMode[static_cast<std::size_t>(part.group)] + 1;
  int number = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // Only a text that is a number to its last character counts as one. "2x", or digits too large
  // for an int, falls through to the comparison with the mode names.
  if (ec == std::errc{} && end == rest.data() + rest.size() && !rest.empty()) {
    if (number < 1 || number > modes)
      return {std::nullopt, "the " + channel + " channel has modes 1 to " + std::to_string(modes)};
    part.mode = number - 1;
    return {part, {}};
  }
  for (int m = 0; m < modes; ++m) {
    std::string name = Lower(ModeName(TableOf(part.group), m));
    // Blanks are dropped on both sides, so a name can be typed without them and needs no quoting
    // on a command line.
    std::erase(name, ' ');
    std::string typed = rest;
    std::erase(typed, ' ');
    if (name == typed) {
      part.mode = m;
      return {part, {}};
    }
  }
  return {std::nullopt, "\"" + rest + "\" is no mode of the " + channel + " channel"};
}

std::string ModePartName(const ModePart& part, bool english) {
  std::string name = PlaceName(part.group, part.mode, english);
  if (!part.eqOnly) return name;
  if (part.group == EffectGroup) return name + " · EQ";
  return name + " · " + EqCaption[static_cast<std::size_t>(part.group - 1)];
}

std::vector<int> CopiedOffsets(int group, bool eqOnly) {
  std::vector<int> offsets;
  if (!eqOnly) {
    for (int o = 0; o < ModeBlockSize; ++o) offsets.push_back(o);
    return offsets;
  }
  // Equalisers count from 0 and channels from 1: music is 0, microphone 1, effect 2.
  const int eq = group - 1;
  // An address holds its group in the high byte, so the low byte alone is the offset within the
  // mode block.
  for (const EqBand& b : EqBands(eq))
    for (const std::uint16_t address : {b.gain, b.q, b.freq, b.bypass}) offsets.push_back(address & 0xFF);
  offsets.push_back(EqBypassAddress(eq) & 0xFF);
  if (eq == 2) offsets.push_back(EqBypassAddress(eq, true) & 0xFF);
  // Address 0 stands for an equaliser without a high-pass.
  if (HighPassAddress(eq) != 0) offsets.push_back(HighPassAddress(eq) & 0xFF);
  return offsets;
}

std::string CopyRefusal(const ModePart& from, const ModePart& to) {
  if (from.group != to.group) return "a mode is copied onto a mode of its own channel";
  if (from.mode == to.mode) return "a mode is copied onto another mode";
  if (from.eqOnly != to.eqOnly) return "an equaliser is copied onto an equaliser, a whole mode onto a mode";
  return "";
}

CellDiff CopyDiff(const ParamImage& image, const ModePart& from, const ModePart& to) {
  CellDiff diff;
  // A refused pair gives the same empty diff as a copy that changes nothing, so a caller who needs
  // to tell them apart asks CopyRefusal.
  if (!CopyRefusal(from, to).empty()) return diff;
  for (const int o : CopiedOffsets(from.group, from.eqOnly)) {
    // Source and target share the offset and differ only in the mode. Offset 3 of music mode 1 is
    // cell 601 + 69 + 3 = 673.
    const int target = CellIndex(to.group, to.mode, o);
    const std::int32_t value = image.Cell(from.group, from.mode, o);
    if (image[target] != value) diff.Note(target, image[target], value);
  }
  return diff;
}

}  // namespace core
