// The panel's control names, by the window's rules: shared labels named in full, equaliser
// bands by equaliser, band and what the control sets, the rest by their labels.
#include "web/server/PanelNames.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace web {

namespace {

const std::map<std::uint16_t, PanelName>& SharedLabelNames() {
  static const std::map<std::uint16_t, PanelName> names{
      {0x000E, {"Music volume", "音乐音量"}},      {0x0011, {"Mic volume", "话筒音量"}},
      {0x0014, {"Effect volume", "效果音量"}},     {0x0125, {"L/R out Bass", "左右输出 低音"}},
      {0x0126, {"L/R out Mid", "左右输出 中音"}},  {0x0127, {"L/R out Treble", "左右输出 高音"}},
      {0x0128, {"CEN Out Bass", "中置输出 低音"}}, {0x0129, {"CEN Out Mid", "中置输出 中音"}},
      {0x012A, {"CEN Out Treble", "中置输出 高音"}},
  };
  return names;
}

PanelName EqTitle(int eq) {
  static const PanelName titles[] = {{"Music-EQ", "音乐 EQ"}, {"Mic-EQ", "话筒 EQ"}, {"Effect-EQ", "效果 EQ"}};
  return titles[std::clamp(eq, 0, 2)];
}

PanelName BandName(const core::ParamDef& def, const PanelName& what) {
  const PanelName title = EqTitle(def.eq);
  std::string band = std::to_string(def.band);
  if (def.eq == 2) band = (def.band <= 5 ? "A-" : "B-") + std::to_string((def.band - 1) % 5 + 1);
  return {title.en + " band " + band + " " + what.en, title.zh + " 第 " + band + " 段 " + what.zh};
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

PanelName PanelNameOf(const core::ParamDef& def) {
  switch (def.kind) {
    case core::Kind::EqGain: return BandName(def, {"gain", "增益"});
    case core::Kind::EqQ: return BandName(def, {"Q", "Q值"});
    case core::Kind::EqFreq: return BandName(def, {"frequency", "频率"});
    case core::Kind::BandBypass: return BandName(def, {"bypass", "直通"});
    case core::Kind::EqBypass: {
      const PanelName title = EqTitle(def.eq);
      if (def.eq != 2) return {title.en + " bypass", title.zh + " 直通"};
      const bool second = def.offset() == core::EqBypassOffset[2] + 1;
      return {title.en + (second ? " block B" : " block A") + " bypass", title.zh + (second ? " B 组" : " A 组") + " 直通"};
    }
    default: break;
  }
  if (const auto shared = SharedLabelNames().find(def.address); shared != SharedLabelNames().end()) return shared->second;
  PanelName name{def.name, def.label.chinese};
  if (name.en.empty()) name.en = Trimmed(def.label.english);
  if (!name.en.empty()) name.en[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name.en[0])));
  if (def.kind == core::Kind::Phase && name.zh.find("相位") == std::string::npos && !name.zh.empty()) name.zh += " 相位";
  // Labels shared by the blocks of a box ("音量" in ECHO-A and ECHO-B) take the block's name,
  // which the English name carries in front of the label.
  const std::string hint = Trimmed(def.label.english);
  if (!name.zh.empty() && !hint.empty() && def.name.size() > hint.size() + 1 &&
      def.name.compare(def.name.size() - hint.size(), hint.size(), hint) == 0)
    name.zh = def.name.substr(0, def.name.size() - hint.size() - 1) + " " + name.zh;
  if (name.zh.empty()) name.zh = name.en;
  return name;
}

}  // namespace web
