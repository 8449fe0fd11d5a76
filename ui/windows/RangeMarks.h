// Marks of the parameter window. A value the processor or a file gave outside its control's
// range stays in the image as it is; its control shows the nearest end, framed red, with the
// value and the range as tooltip. A typed text that is no clean number is refused with the old
// text back and the edit tinted until its next accepted value.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>

#include "core/Params.h"
#include "ui/windows/ControlBindings.h"

class QWidget;

namespace ui {

class HintEdit;

class RangeMarks {
 public:
  // A control's own tooltip (its other-language name and range), kept while a mark adds to it.
  static constexpr const char* PlainToolTipProperty = "plainToolTip";

  RangeMarks(const ControlBindings& bindings, core::Params& params) : bindings_(bindings), params_(params) {}
  RangeMarks(const RangeMarks&) = delete;
  RangeMarks& operator=(const RangeMarks&) = delete;

  // The mark of an address's control as its stored value says.
  void Update(std::uint16_t address);
  void UpdateAll();  // the marked controls again, after the image changed
  bool Marked(std::uint16_t address) const { return frames_.count(address) != 0; }

  void MarkRefused(HintEdit* edit, const QString& typed);
  void ClearRefused(HintEdit* edit);

  // The number of a value edit's text: an optional sign, digits with at most one point, and
  // the unit of its kind ("dB", "Hz") at the end, blanks around allowed; nothing otherwise.
  static std::optional<double> ReadCleanNumber(const QString& text, int kind);

 private:
  const ControlBindings& bindings_;
  core::Params& params_;
  std::map<std::uint16_t, QWidget*> frames_;  // address -> its frame over the control
};

}  // namespace ui
