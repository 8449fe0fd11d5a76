// The parameter window "Main Window": the music, microphone, effect and system pages, the
// channel volumes, the chart area and the channel function strip, and every editor's handler.
#pragma once

#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/Catalogue.h"
#include "core/Params.h"
#include "eq/EqResponse.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/widgets/DelayedStep.h"
#include "ui/widgets/ResponseChart.h"
#include "ui/windows/AccessibleTexts.h"
#include "ui/windows/ChartDrag.h"
#include "ui/windows/ControlBindings.h"
#include "ui/windows/ControlIds.h"
#include "ui/windows/EqualiserPanel.h"
#include "ui/windows/ParamEdits.h"
#include "ui/windows/ParameterKeyboard.h"
#include "ui/windows/RangeMarks.h"

class QComboBox;
class QTabWidget;

namespace ui {

class KeyScale;

// Where the user edits the processor: one page per channel with every parameter, the response
// chart of the shown equaliser with draggable bands, and the system page (port, presets).
class ParameterWindow : public QWidget, public core::IParamView {
  Q_OBJECT
 public:
  static constexpr int ClientWidth = 1032;
  static constexpr int ClientHeight = 619;

  explicit ParameterWindow(core::Params& params, QWidget* parent = nullptr);
  ~ParameterWindow() override;

  // --- View interface: stored values reach the controls only through these ---------------
  void ShowParam(std::uint16_t address, std::int32_t value) override;
  void ShowBypassBoxes() override;
  void UpdateEqCurves() override;

  // Accessible names, descriptions and tooltips of the editing controls in the language shown.
  void ApplyAccessibleTexts(bool english) { accessibleTexts_->Apply(english); }
  // The focus back on the control the user was on, after something else took it.
  void ReturnFocus() { keyboard_->ReturnFocus(); }
  // The user's edits, through the session once the program gives it (EditThrough).
  ParamEdits& Edits() { return edits_; }
  void EditThrough(core::Session& session) { edits_.UseSession(&session); }

  // Gives every editing control its parameter address; run once before the first refresh.
  void BindControlAddresses();
  void TagBypassBoxes();

  // --- Editor handlers; one serves every control of its kind, told apart by the sender ----
  void OnStepperStep(QObject* sender, StepDirection direction);  // shows, stores and sends the value
  void OnStepperPressed(QObject* sender);                        // starts the held-arrow timer
  void OnStepperReleased(QObject* sender);
  void OnHeldArrowTimer();                     // an arrow held for a second steps by 5 from now on
  // PageUp / PageDown on a stepper: one click of an arrow held past the timer.
  void OnStepperHeldStep(Stepper* stepper, StepDirection direction);
  void OnModeSelectorStep(QObject* sender);    // music, microphone, effect mode and the power mode
  void OnValueSliderChanged(QObject* sender);  // sliders with a value text, and the key
  void OnLevelSliderChanged(QObject* sender);  // volumes, limits and balances
  void OnSliderClicked(QObject* sender);       // the wheel then moves this slider
  void OnSliderLeft(QObject* sender);
  void OnInputSelected(QObject* sender);  // AUTO / AUX / BGM / OPTI
  void TogglePhase(QObject* sender);      // "+" / "-" buttons
  void OnOnOffClicked(QObject* sender);   // either button of an OFF/ON pair
  // A channel page was chosen: the equaliser shown, the system panel and the function strip.
  void OnChannelPageChanged();

  // Which address each control edits and the state it stands for.
  const ControlBindings& Bindings() const { return bindings_; }

  // A named control of the window, or nullptr.
  QWidget* Control(const std::string& name) const;
  template <class T>
  T* Control(const std::string& name) const {
    return qobject_cast<T*>(Control(name));
  }

  // --- Window state, for the presenter and tests ------------------------------------------------
  int ShownEqualiser() const { return ShownEq; }  // 0 music, 1 microphone, 2 effect
  bool ArrowHeld() const { return StepperHeld; }  // a stepper arrow held past the timer
  const QTimer& HeldArrowTimer() const { return heldArrowTimer; }
  int CurrentWheelTarget() const { return WheelTarget; }  // 0 nothing, 1 the value edit, 2 the slider
  HintEdit* CurrentValueEdit() const { return CurrentEqEdit; }
  HintEdit* PlaceholderEdit() const { return placeholderEdit; }  // current while no value edit is
  TrackBar* CurrentWheelSlider() const { return WheelSlider; }
  // The two effect blocks' short names, by the effect mode ("ECHO-A", "ECHO-B" ...).
  const std::array<QString, 2>& EffectBlockTitles() const { return EffectBlockNames; }

  // --- Hooks to the rest of the program ------------------------------------------------------
  struct Hooks {
    // The system window's connect action, run by "System Reset" ON while on-line, when the
    // window stands alone (through a session, the session reconnects after its timer).
    std::function<void()> systemResetReconnect{};
    // "System Reset" ON has been confirmed and is about to be stored.
    std::function<void()> systemResetStarted{};
    // Asked before "System Reset" ON does anything; false leaves everything as it was.
    std::function<bool()> confirmSystemReset{};
    // The blocking pause before the stand-alone window's reconnect; a real pause unless replaced.
    std::function<void(int ms)> pause{};
    // Runs `then` after `ms` without freezing the window (the program's pause at the end of a
    // drag); input that could act waits for it. Tests may run it at once.
    std::function<void(int ms, std::function<void()> then)> wait{};
    // Recomputes and draws the shown equaliser's curves (the chart's part).
    std::function<void(int eq)> eqCurvesUpdate{};
  };
  // Takes the hooks given; one left empty keeps the one in place (the real pause and wait).
  void SetHooks(Hooks hooks);

  // --- Named areas ---------------------------------------------------------------------------
  // Each with its objectName, the id the catalogue, the layout tables and the tests use.
  QTabWidget* ChannelTabs() const { return channelTabs; }
  QTabWidget* FunctionPages() const { return functionPages; }
  HintGroupBox* SystemPanel() const { return SystemPage; }
  HintGroupBox* EffectEqBoxA() const { return effectEqBoxA; }
  HintGroupBox* EffectEqBoxB() const { return effectEqBoxB; }
  ColorButton* EqResetButton() const { return eqResetButton; }
  ColorButton* EqBypassButton() const { return eqBypassButton; }
  ColorButton* EqBypassButtonB() const { return eqBypassButtonB; }
  ColorButton* LoadPresetButton() const { return loadPresetButton; }
  ColorButton* SavePresetButton() const { return savePresetButton; }
  ColorButton* ConnectButton() const { return connectButton; }
  ColorButton* DisconnectButton() const { return disconnectButton; }
  QComboBox* PortBox() const { return portBox; }
  QComboBox* BaudBox() const { return baudBox; }
  KeyScale* KeyScaleBar() const { return keyScale; }
  ChartWidget* Chart() const { return chart; }

 private:
  // The window's parts build and keep its areas and state.
  friend class ChartDrag;
  friend class EqualiserPanel;
  friend class ParameterPages;

  bool StepperHeld = false;
  QTimer heldArrowTimer;  // held stepper arrow, 1000 ms
  int ShownEq = 0;
  int WheelTarget = 0;  // 0 nothing, 1 CurrentEqEdit, 2 WheelSlider
  HintEdit* placeholderEdit = nullptr;
  HintEdit* CurrentEqEdit = nullptr;
  TrackBar* WheelSlider = nullptr;
  std::array<QString, 2> EffectBlockNames{"ECHO-A", "ECHO-B"};

  // The hooks (Hooks above).
  std::function<void()> OnSystemResetReconnect;
  std::function<void()> OnSystemResetStarted;
  std::function<bool()> ConfirmSystemReset;
  std::function<void(int ms)> Pause;
  std::function<void(int ms, std::function<void()> then)> Wait;
  std::function<void(int eq)> OnEqCurvesUpdate;

  QTabWidget* channelTabs = nullptr;        // music, microphone, effect, system ("RzPageControl1")
  QTabWidget* functionPages = nullptr;      // the bottom strip of the shown channel ("RzPageControl2")
  HintGroupBox* SystemPage = nullptr;       // covers the chart while the system tab is chosen
  HintGroupBox* effectEqBoxA = nullptr;     // "ECHO-A-PEQ", named by the effect mode ("RzGroupBox3")
  HintGroupBox* effectEqBoxB = nullptr;     // "ECHO-B-PEQ" ("RzGroupBox4")
  ColorButton* eqResetButton = nullptr;     // "EQ Reset" ("RzButton7")
  ColorButton* eqBypassButton = nullptr;    // "EQ Bypass", or the first effect block's ("RzButton22")
  ColorButton* eqBypassButtonB = nullptr;   // the second effect block's bypass ("RzButton23")
  ColorButton* loadPresetButton = nullptr;  // "导入" ("RzButton11")
  ColorButton* savePresetButton = nullptr;  // "保存" ("RzButton12")
  ColorButton* connectButton = nullptr;     // "连接" ("RzButton13")
  ColorButton* disconnectButton = nullptr;  // "断开" ("RzButton14")
  QComboBox* portBox = nullptr;             // the port list ("RzComboBox1")
  QComboBox* baudBox = nullptr;             // the baud list ("RzComboBox2")
  KeyScale* keyScale = nullptr;

  // Set-up after construction (ParameterWindow.cpp).
  void ResolveBindings();
  void ConnectHandlers();
  // The texts steppers and sliders show for each position, and typed entry into the steppers.
  void SetUpValueTexts();
  std::unique_ptr<ParameterKeyboard> keyboard_;

  // Helpers of the handlers (ParameterWindowEditors.cpp).
  void SetPhase(ColorButton* button, bool inverted);
  void ApplyEffectBlockNames(int effectMode);

  core::Params& params_;
  ParamEdits edits_{params_};
  std::unordered_map<std::string, QWidget*> controls_;
  ControlBindings bindings_;
  std::array<HintRadioButton*, 4> inputButtons_{};

  // --- equaliser bands ---
 public:
  // The band values, the bypass switches and "EQ Reset".
  EqualiserPanel& Equaliser() { return *equaliser_; }

 private:
  std::unique_ptr<EqualiserPanel> equaliser_;

  // --- marks ---
 public:
  // The marked controls again, after the image changed.
  void UpdateRangeMarks() { marks_.UpdateAll(); }
  // The out-of-range marks and refused entries, for tests.
  const RangeMarks& Marks() const { return marks_; }

 private:
  RangeMarks marks_{bindings_, params_};
  std::unique_ptr<AccessibleTexts> accessibleTexts_;

  // --- chart ---
  // The response chart: its series, the curves of the shown equaliser, the band markers and
  // editing by dragging them (ChartDrag), the wheel and the step buttons (ParameterWindowChart.cpp).
 private:
  ChartWidget* chart = nullptr;

 public:
  // First showing, run once at creation: the chart grid and labels, the flags cleared.
  void OnFirstShow();

  // The two-line label at the band of a band value or high-pass address. The label keeps
  // telling that band's stored values: every curve update after a refresh writes it again.
  void ShowBandLabel(std::uint16_t address);
  void ClearBandLabels();
  // The bypass caption of the shown equaliser, from its bypass buttons' flags.
  void ShowBypassCaption();
  // The 16 markers afresh for the shown equaliser, at (0, 0) until the next curve update.
  void RebuildMarkers();
  // Curves and markers of equaliser eq from the image; the drawing part of UpdateEqCurves,
  // run after the bypass state is read.
  void DrawEqCurves(int eq);

  // Dragging the markers, for tests.
  const ChartDrag& Drag() const { return *drag_; }

  // The wheel over a widget of the window, at pos in that widget; true when it was used. It
  // steps the slider, stepper or band value edit under the pointer; over the chart a band
  // marker's Q, the high-pass marker's cut-off, or else the value edit last chosen or band
  // gain slider last clicked. Anywhere else it is left to the panel, which scrolls.
  bool OnMouseWheel(QWidget* over, QPointF pos, int wheelDelta);

 private:
  std::unique_ptr<DelayedStep> dragEnd_;  // the default Wait's
  void BuildChart();  // creates chart, its series and the drag editing in place; part of the layout
  std::unique_ptr<ChartDrag> drag_;
  void FillMarkers(bool effect);
  bool WheelOnChart(QPointF pos, int step);
  ResponseChartSeries chartSeries_{};
  eq::EqCurveCalculator curveCalculator_;
  std::unique_ptr<QObject> wheelFilter_;
  bool firstShown_ = false;
  // What the band label shows: the band of its second line, and the band or high-pass address
  // of its frequency line; 0 while blank.
  std::uint16_t labelledBand_ = 0, labelledFreq_ = 0;
  void ShowBandLabelAgain();
};

}  // namespace ui
