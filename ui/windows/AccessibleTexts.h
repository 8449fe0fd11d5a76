// What assistive tools and tooltips say about the parameter window's controls: a name in the
// current language, unique on its page, the value's range, the labels tied to their controls,
// the states of the OFF/ON, phase and bypass buttons, the chart in words and the range marks.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <string>

#include "core/Params.h"
#include "ui/widgets/ResponseChart.h"
#include "ui/windows/ControlBindings.h"
#include "ui/windows/RangeMarks.h"

class QComboBox;
class QTabWidget;
class QWidget;

namespace ui {

class ChartWidget;
class ColorButton;
class HintRadioButton;

class AccessibleTexts {
 public:
  // A control's accessible description without its mark: what it is for.
  static constexpr const char* PlainDescriptionProperty = "plainDescription";

  // The parts of the window the texts name.
  struct Areas {
    QWidget* window = nullptr;
    QTabWidget* channelTabs = nullptr;
    QComboBox* portBox = nullptr;
    QComboBox* baudBox = nullptr;
    std::array<ColorButton*, 2> eqBypassButtons{};
    std::array<HintRadioButton*, 4> inputButtons{};
    ChartWidget* chart = nullptr;
    const ResponseChartSeries* chartSeries = nullptr;
    std::function<int()> shownEq;
    std::function<QWidget*(const std::string&)> control;  // a control by its name
  };

  // Ties the labels and follows the state buttons, the chart and the marks for assistive tools;
  // the texts come with Apply.
  AccessibleTexts(const Areas& areas, const ControlBindings& bindings, RangeMarks& marks, core::Params& params);
  ~AccessibleTexts();
  AccessibleTexts(const AccessibleTexts&) = delete;
  AccessibleTexts& operator=(const AccessibleTexts&) = delete;

  // Accessible names, descriptions and tooltips of the editing controls in the language shown.
  void Apply(bool english);
  // A control's accessible description: its out-of-range mark, if any, then what it is for.
  QString DescriptionWithMark(const QWidget* control) const;
  // The mark of a focused control in the frame's status bar.
  void ShowMarkInStatusBar(QWidget* control);
  // The chart in words: the equaliser, the band last edited and the curve's range.
  QString ChartDescription(bool english) const;

 private:
  void TieLabelsToControls();
  void FollowControls();

  Areas areas_;
  const ControlBindings& bindings_;
  RangeMarks& marks_;
  core::Params& params_;
  bool englishTexts_ = false;
};

}  // namespace ui
