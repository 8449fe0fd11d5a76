// The parameter window's creation: layout, the per-address control table, the handlers'
// connections and the address binding run from the system window's creation.
#include "ui/windows/ParameterWindow.h"

#include <QTabWidget>
#include <QThread>

#include "ui/widgets/FocusedActivation.h"
#include "ui/windows/ParameterPages.h"

namespace ui {

// Creation runs in dependency order: the pages fill the table of named controls, the bindings look
// each catalogue entry's controls up in it, and the handlers connect to what the bindings found.
// After that the window sets its starting state and registers as the view of params_, through
// which stored values reach the controls. BindControlAddresses is a separate step, left to the
// caller, that tags the controls with their parameter addresses. SetHooks can later replace the
// default pause and wait and supply the actions that belong to the rest of the program.
ParameterWindow::ParameterWindow(core::Params& params, QWidget* parent) : QWidget(parent), params_(params) {
  setObjectName("Form2");
  setWindowTitle("Main Window");
  setFixedSize(ClientWidth, ClientHeight);
  // Without auto-fill a child QWidget leaves its background to its parent, and the silver set
  // below would not be painted.
  setAutoFillBackground(true);
  QPalette silver = palette();
  silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(silver);
  QFont small = font();
  // A size in pixels keeps the text from growing with the screen's DPI inside the fixed-size
  // layout.
  small.setPixelSize(11);
  setFont(small);
  new FocusedActivation(this);

  heldArrowTimer.setObjectName("Timer1");
  heldArrowTimer.setInterval(1000);
  connect(&heldArrowTimer, &QTimer::timeout, this, &ParameterWindow::OnHeldArrowTimer);
  Pause = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
  dragEnd_ = std::make_unique<DelayedStep>();
  // dragEnd_ is looked up when the hook runs, so the lambda must not outlive the window.
  Wait = [this](int ms, std::function<void()> then) { dragEnd_->Start(ms, std::move(then)); };

  equaliser_ = std::make_unique<EqualiserPanel>(*this, params_, bindings_, marks_);
  {
    // The builder lives only for this block; what it makes stays in the window's fields and in
    // controls_. It needs equaliser_ to exist already, and Build must finish before anything below
    // reads the tabs, buttons or chart.
    ParameterPages pages(*this, controls_, bindings_, *equaliser_);
    pages.Build([this] { BuildChart(); });  // fills the per-band control tables as it goes
    inputButtons_ = pages.InputButtons();
  }
  // This has to precede ConnectHandlers, which takes its senders from the resolved bindings.
  ResolveBindings();
  ConnectHandlers();
  SetUpValueTexts();
  equaliser_->SetUp();
  keyboard_ = std::make_unique<ParameterKeyboard>(
      this, ParameterKeyboard::Areas{channelTabs,
                                     {Control("MusicVolBar"), Control("MicVolBar"), Control("EffectVolBar")},
                                     {eqResetButton, eqBypassButton, eqBypassButtonB},
                                     functionPages,
                                     SystemPage,
                                     placeholderEdit});
  accessibleTexts_ = std::make_unique<AccessibleTexts>(
      AccessibleTexts::Areas{this, channelTabs, portBox, baudBox, {eqBypassButton, eqBypassButtonB}, inputButtons_,
                             chart, &chartSeries_, [this] { return ShownEq; },
                             [this](const std::string& name) { return Control(name); }},
      bindings_, marks_, params_);
  ApplyAccessibleTexts(false);

  // currentChanged was connected after the tabs were built, so the starting page is read here by
  // hand. Tabs 0 to 2 are the equalisers themselves; the system tab, index 3, falls back to 0, the
  // music equaliser.
  ShownEq = channelTabs->currentIndex() < 3 ? channelTabs->currentIndex() : 0;
  WheelTarget = 0;
  // The placeholder stands in for a value edit, so the pointer is not null before the user has
  // chosen one.
  CurrentEqEdit = placeholderEdit;
  WheelSlider = Control<TrackBar>("MusicVolBar");
  functionPages->setCurrentIndex(ShownEq);
  core::WriteEqDefaults(params_.image());
  // From here params_ can call ShowParam and the other view methods, which rely on the bindings,
  // the equaliser and the chart, so registration comes after all of them are built.
  params_.SetView(this);
  OnFirstShow();  // created visible: the first showing happens at once
}

// params_ is only referenced and outlives the window, so it must not keep a pointer to it.
ParameterWindow::~ParameterWindow() { params_.SetView(nullptr); }

QWidget* ParameterWindow::Control(const std::string& name) const {
  // find leaves the table unchanged for an unknown name, where operator[] would insert an empty
  // entry.
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

void ParameterWindow::ResolveBindings() {
  bindings_.Resolve([this](const std::string& name) { return Control(name); });
}

void ParameterWindow::ConnectHandlers() {
  for (const core::ParamDef& def : core::Catalogue()) {
    // The lambdas below capture the control pointer by value, never this reference, which ends
    // with the iteration.
    const Binding& b = bindings_.At(def.address);
    switch (def.kind) {
      case core::Kind::Stepper: {
        auto* s = qobject_cast<Stepper*>(b.control);
        connect(s, &Stepper::clicked, this, [this, s](StepDirection d) { OnStepperStep(s, d); });
        connect(s, &Stepper::mouseDown, this, [this, s] { OnStepperPressed(s); });
        connect(s, &Stepper::mouseUp, this, [this, s] { OnStepperReleased(s); });
        connect(s, &Stepper::heldStepRequested, this, [this, s](StepDirection d) { OnStepperHeldStep(s, d); });
        break;
      }
      case core::Kind::ModeSelector:
      case core::Kind::PowerModeSelector: {
        auto* s = qobject_cast<Stepper*>(b.control);
        connect(s, &Stepper::clicked, this, [this, s](StepDirection) { OnModeSelectorStep(s); });
        connect(s, &Stepper::heldStepRequested, s, &Stepper::ArrowClick);  // modes never step faster
        break;
      }
      case core::Kind::ValueSlider:
      case core::Kind::KeySlider:
      case core::Kind::VolumeSlider:
      case core::Kind::BalanceSlider: {
        auto* t = qobject_cast<TrackBar*>(b.control);
        if (def.kind == core::Kind::ValueSlider || def.kind == core::Kind::KeySlider)
          connect(t, &QSlider::valueChanged, this, [this, t] { OnValueSliderChanged(t); });
        else connect(t, &QSlider::valueChanged, this, [this, t] { OnLevelSliderChanged(t); });
        // The key slider gets no click or leave handler here, so clicking it does not aim the
        // wheel at it.
        if (def.kind != core::Kind::KeySlider) {
          connect(t, &TrackBar::clicked, this, [this, t] { OnSliderClicked(t); });
          connect(t, &TrackBar::exited, this, [this, t] { OnSliderLeft(t); });
        }
        break;
      }
      case core::Kind::EqGain: {
        // The gain's change handler belongs to the equaliser; the wheel aiming is shared.
        auto* t = qobject_cast<TrackBar*>(b.control);
        connect(t, &TrackBar::clicked, this, [this, t] { OnSliderClicked(t); });
        connect(t, &TrackBar::exited, this, [this, t] { OnSliderLeft(t); });
        break;
      }
      case core::Kind::Input:
        for (HintRadioButton* r : inputButtons_)
          connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            // Changing the choice emits toggled twice, false from the old button and true from the
            // new one; only the second may select an input.
            if (on) OnInputSelected(r);
          });
        break;
      case core::Kind::Phase: {
        auto* button = qobject_cast<ColorButton*>(b.control);
        connect(button, &QPushButton::clicked, this, [this, button] { TogglePhase(button); });
        break;
      }
      case core::Kind::OnOffPair:
        // control is the OFF button and partner the ON button; the handler tells them apart by the
        // sender.
        for (QWidget* w : {b.control, b.partner}) {
          auto* button = qobject_cast<ColorButton*>(w);
          connect(button, &QPushButton::clicked, this, [this, button] { OnOnOffClicked(button); });
        }
        break;
      case core::Kind::EqQ:
      case core::Kind::EqFreq:
      case core::Kind::BandBypass:
      case core::Kind::EqBypass:
        break;  // the equaliser's own handlers
    }
  }
  connect(channelTabs, &QTabWidget::currentChanged, this, [this] { OnChannelPageChanged(); });
}

void ParameterWindow::TagBypassBoxes() {
  // Bands count from 1 and columns from 0, so band 3 is tagged on column 2.
  for (int eq = 0; eq < core::EqCount; ++eq)
    for (const core::EqBand& band : core::EqBands(eq))
      bindings_.Bind(equaliser_->ColumnOf(eq, band.band - 1).bypassBox, band.bypass);
}

void ParameterWindow::BindControlAddresses() {
  TagBypassBoxes();
  for (const core::ParamDef& def : core::Catalogue()) {
    const Binding& b = bindings_.At(def.address);
    switch (def.kind) {
      case core::Kind::Input:       // carried since creation
      case core::Kind::BandBypass:  // TagBypassBoxes
      case core::Kind::EqBypass:    // the bypass buttons act on the shown equaliser
        break;
      case core::Kind::EqGain:  // the gain edit only: the slider finds its edit
        bindings_.Bind(b.partner, def.address);
        break;
      case core::Kind::OnOffPair:
        bindings_.Bind(b.partner, def.address);
        bindings_.Bind(b.control, def.address);
        break;
      // Kinds with a single control end here. A new kind with a second widget needs its own case,
      // or its partner gets no address.
      default:
        bindings_.Bind(b.control, def.address);
        break;
    }
  }
}

// An empty std::function tests false, so repeated calls add up: giving confirmSystemReset first
// and pause later leaves both in place. A hook can be replaced this way but not removed.
void ParameterWindow::SetHooks(Hooks hooks) {
  if (hooks.systemResetReconnect) OnSystemResetReconnect = std::move(hooks.systemResetReconnect);
  if (hooks.systemResetStarted) OnSystemResetStarted = std::move(hooks.systemResetStarted);
  if (hooks.confirmSystemReset) ConfirmSystemReset = std::move(hooks.confirmSystemReset);
  if (hooks.pause) Pause = std::move(hooks.pause);
  if (hooks.wait) Wait = std::move(hooks.wait);
  if (hooks.eqCurvesUpdate) OnEqCurvesUpdate = std::move(hooks.eqCurvesUpdate);
}

}  // namespace ui
