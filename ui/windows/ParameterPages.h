// The construction of the parameter window's areas: the channel pages with their group boxes,
// the tab row with the channel volumes, the function strip, the equaliser buttons and the
// system page. Names, ranges and label texts come from the catalogue; this holds only where
// things stand.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/Catalogue.h"

class QWidget;

namespace ui {

class ColorButton;
class ControlBindings;
class EqualiserPanel;
class HintEdit;
class HintGroupBox;
class HintLabel;
class HintRadioButton;
class ParameterWindow;
class Stepper;
class TrackBar;

class ParameterPages {
 public:
  // controls: where each control is registered by its name.
  ParameterPages(ParameterWindow& window, std::unordered_map<std::string, QWidget*>& controls,
                 ControlBindings& bindings, EqualiserPanel& equaliser)
      : window_(window), controls_(controls), bindings_(bindings), equaliser_(equaliser) {}

  // Every area of the window and its named areas; buildChart creates the chart in its place,
  // over the pages and under the function strip.
  void Build(const std::function<void()>& buildChart);
  // AUTO, AUX, BGM and OPTI.
  const std::array<HintRadioButton*, 4>& InputButtons() const { return inputButtons_; }

 private:
  void BuildTabRow();
  void BuildMusicPage(QWidget* page);
  void BuildMicPage(QWidget* page);
  void BuildEffectPage(QWidget* page);
  void BuildSystemPage();
  void BuildFunctionStrip();
  void BuildEqualiser(QWidget* box, int eq, int firstBand, int bandCount);
  // Returns the right edge of the row's arrows.
  int BuildStepperRow(QWidget* box, std::uint16_t address, int x, int y, int labelWidth, int editWidth);
  void BuildCompressorRow(QWidget* box, std::uint16_t address, int x, int y, int width);
  void BuildModeRow(QWidget* box, std::uint16_t address, int x, int y, int labelWidth, int editWidth);
  void BuildOnOffRow(QWidget* box, std::uint16_t address, int x, int y, int labelWidth);
  void BuildVolumeRow(QWidget* box, std::uint16_t address, int x, int y, int labelWidth);
  HintLabel* AddLabel(QWidget* parent, const QString& caption, const QString& hint, int x, int y, int width = -1);
  HintLabel* AddRowLabel(QWidget* parent, const core::ParamDef& def, int x, int y, int width);
  HintGroupBox* AddBox(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                       const QRect& geometry);
  HintEdit* AddEdit(QWidget* parent, const std::string& name, const QString& text, const QRect& geometry,
                    bool readOnly);
  Stepper* AddStepper(QWidget* parent, const core::ParamDef& def, HintEdit* edit);
  TrackBar* AddSlider(QWidget* parent, const core::ParamDef& def, const QRect& geometry, int designPosition);
  ColorButton* AddButton(QWidget* parent, const std::string& name, const QString& caption, const QString& hint,
                         const QRect& geometry);
  ColorButton* AddPhaseButton(QWidget* parent, const core::ParamDef& def, int x, int y);
  template <class T>
  T* Register(T* widget, const std::string& name);

  ParameterWindow& window_;
  std::unordered_map<std::string, QWidget*>& controls_;
  ControlBindings& bindings_;
  EqualiserPanel& equaliser_;
  std::array<HintRadioButton*, 4> inputButtons_{};
};

}  // namespace ui
