/*
 * Builds display names in Chinese and English from a control's catalogue entry. A control listed
 * by address in the shared table takes its full name from there, and the rest are assembled from
 * their label, name and kind. Equaliser bands get their title, band number and quantity joined
 * together instead.
 */
#include "core/ControlNames.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace core {

namespace {

// Names of the controls that share a label with others, by address.
const std::map<std::uint16_t, Bilingual<>>& SharedLabelNames() {
  static const std::map<std::uint16_t, Bilingual<>> names{
      {0x000E, {"音乐音量", "Music volume"}},        {0x0011, {"话筒音量", "Mic volume"}},
      {0x0014, {"效果音量", "Effect volume"}},       {0x0125, {"左右输出 低音", "L/R out Bass"}},
      {0x0126, {"左右输出 中音", "L/R out Mid"}},    {0x0127, {"左右输出 高音", "L/R out Treble"}},
      {0x0128, {"中置输出 低音", "CEN Out Bass"}},   {0x0129, {"中置输出 中音", "CEN Out Mid"}},
      {0x012A, {"中置输出 高音", "CEN Out Treble"}},
  };
  return names;
}

std::string Trimmed(const std::string& s) {
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto first = std::find_if_not(s.begin(), s.end(), space);
  const auto last = std::find_if_not(s.rbegin(), s.rend(), space).base();
  // For an all-blank string the two searches cross, so the order test yields an empty string
  // rather than an invalid range.
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

Bilingual<> EqTitle(int eq) {
  static const Bilingual<> titles[] = {{"音乐 EQ", "Music-EQ"}, {"话筒 EQ", "Mic-EQ"}, {"效果 EQ", "Effect-EQ"}};
  return titles[std::clamp(eq, 0, 2)];
}

Bilingual<> BandName(const ParamDef& def, const Bilingual<>& what) {
  const Bilingual<> title = EqTitle(def.eq);
  std::string band = std::to_string(def.band);
  // The effect's ten bands are shown as two rows of five: band 7 gives (7 - 1) % 5 + 1 = 2, so
  // "B-2".
  if (def.eq == 2) band = (def.band <= 5 ? "A-" : "B-") + std::to_string((def.band - 1) % 5 + 1);
  return {title.chinese + " 第 " + band + " 段 " + what.chinese, title.english + " band " + band + " " + what.english};
}

bool SharesItsLabel(const ParamDef& def) { return SharedLabelNames().count(def.address) > 0; }

Bilingual<> ParamName(const ParamDef& def) {
  if (const auto shared = SharedLabelNames().find(def.address); shared != SharedLabelNames().end())
    return shared->second;
  Bilingual<> name{def.label.chinese, def.name};
  // The label stands in only when the entry has no English name of its own.
  if (name.english.empty()) name.english = Trimmed(def.label.english);
  if (!name.english.empty())
    name.english[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name.english[0])));
  // The suffix is skipped when the label already contains it, so the word is not said twice.
  if (def.kind == Kind::Phase && !name.chinese.empty() && name.chinese.find("相位") == std::string::npos)
    name.chinese += " 相位";
  return name;
}

}  // namespace core
