// The panel's control names, by the window's rules: shared labels named in full, equaliser
// bands by equaliser, band and what the control sets, the rest by their labels.
#include "web/server/PanelNames.h"

#include <string>

#include "core/ControlNames.h"

namespace web {

namespace {

PanelName Of(const core::Bilingual<>& name) { return {name.english, name.chinese}; }

PanelName Band(const core::ParamDef& def, const PanelName& what) {
  return Of(core::BandName(def, {what.zh, what.en}));
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

PanelName PanelNameOf(const core::ParamDef& def) {
  switch (def.kind) {
    case core::Kind::EqGain: return Band(def, {"gain", "增益"});
    case core::Kind::EqQ: return Band(def, {"Q", "Q值"});
    case core::Kind::EqFreq: return Band(def, {"frequency", "频率"});
    case core::Kind::BandBypass: return Band(def, {"bypass", "直通"});
    case core::Kind::EqBypass: {
      const PanelName title = Of(core::EqTitle(def.eq));
      if (def.eq != 2) return {title.en + " bypass", title.zh + " 直通"};
      const bool second = def.offset() == core::EqBypassOffset[2] + 1;
      return {title.en + (second ? " block B" : " block A") + " bypass", title.zh + (second ? " B 组" : " A 组") + " 直通"};
    }
    default: break;
  }
  PanelName name = Of(core::ParamName(def));
  if (core::SharesItsLabel(def)) return name;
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
