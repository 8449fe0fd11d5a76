// Parameters by name and values as text, for front ends that have no controls to read: a
// catalogue row found by its English or Chinese name (or its address), and a value shown and
// read back in the form the window shows it ("+2.0dB", "OFF", "Music 3").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Catalogue.h"

namespace core {

// "music", "mic", "effect", "system".
std::string GroupWord(int group);
// The row's name, with its group in front ("mic:Comp Ratio") where several groups share it.
std::string QualifiedName(const ParamDef& def);

struct NameLookup {
  const ParamDef* def = nullptr;
  std::string error;  // why nothing was found: unknown, or which rows the name could mean
};
// By English name, Chinese caption or English label, with or without a group in front
// ("mic:Comp Ratio", "话筒:压限器启动阀值"), ignoring case and blanks around; or by address
// ("0x0105", "261").
NameLookup FindParamByName(std::string_view text);

// The text the window shows for the value; the buttons, radio buttons, key and balance get the
// caption or mark they show ("ON", "-", "AUX", "#2", "L:20 R:80").
std::string ShownValue(const ParamDef& def, std::int32_t value);
// The stored integer whose shown text this is. Case and blanks do not matter, a number may
// drop its "+", trailing zeros or its unit ("2dB" reads like "+2.0dB"); nullopt when no value
// of the row's range shows so.
std::optional<std::int32_t> ParseShownValue(const ParamDef& def, std::string_view text);
// The range as the window shows it ("-12.0dB .. +12.0dB", "OFF, ON").
std::string ShownRange(const ParamDef& def);

}  // namespace core
