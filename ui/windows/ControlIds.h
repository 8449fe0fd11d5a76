// The widgets of the parameter window that show and edit each catalogue row, by objectName as
// in the form; the catalogue knows the parameters, this table knows the widgets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Catalogue.h"

namespace ui {

struct ControlIds {
  // Controls that carry the address and edit it: the stepper, slider or phase button, the OFF
  // and ON buttons, the four radio buttons, a band's gain slider then gain edit, a Q or
  // frequency edit, a bypass box or button. controls[0] is the one ShowParam sets.
  std::vector<std::string> controls;
  // Controls the program only writes: display edit, value label, number box, mode name box;
  // the balance has two, the numbers after "L:" and after "R:".
  std::vector<std::string> displays;
  std::string box;  // group box holding the controls; "" for the tab row and the chart strip
};
// The widgets of an address; empty for an address no control shows.
const ControlIds& IdsOf(std::uint16_t address);
inline const ControlIds& IdsOf(const core::ParamDef& def) { return IdsOf(def.address); }
// The row a control belongs to (editing or display control), or nullptr. "RzButton22" serves the
// bypass of whichever equaliser is shown; this returns its music row (see core::EqBypassAddress).
const core::ParamDef* FindParamByControl(const std::string& controlName);

struct BandIds {
  std::string gainSlider, gainEdit, qEdit, freqEdit, bypassBox;
  std::string box;  // group box of the band's column
};
const BandIds& IdsOf(const core::EqBand& band);

inline constexpr std::array<const char*, core::EqCount> EqBox{"RzGroupBox1", "RzGroupBox2", "RzGroupBox3"};
inline constexpr const char* EffectSecondBox = "RzGroupBox4";  // effect bands 6..10
inline constexpr std::array<const char*, core::EqCount> HighPassStepper{"UpDown43", "UpDown3", ""};
inline constexpr const char* EqBypassButton = "RzButton22";      // music, microphone, effect A
inline constexpr const char* SecondBypassButton = "RzButton23";  // effect block B only

}  // namespace ui
