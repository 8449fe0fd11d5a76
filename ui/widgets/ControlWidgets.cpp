// Behaviour of the parameter window's component widgets.
#include "ui/widgets/ControlWidgets.h"

#include "ui/widgets/CachedPanelStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOption>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// The number of a shown text, or the position where the text has none ("OFF", "Music 1"), so
// that assistive tools get a number that goes with what they read.
double NumberOrPosition(const std::function<QString(int)>& textOf, int position) {
  if (textOf)
    if (const std::optional<double> n = NumberInText(textOf(position))) return *n;
  return position;
}

// The position of [min, max] whose number lies nearest to v.
int NearestPosition(const std::function<QString(int)>& textOf, int min, int max, double v) {
  int best = min;
  double bestDistance = std::abs(NumberOrPosition(textOf, min) - v);
  for (int p = min + 1; p <= max; ++p) {
    const double distance = std::abs(NumberOrPosition(textOf, p) - v);
    if (distance < bestDistance) {
      best = p;
      bestDistance = distance;
    }
  }
  return best;
}

// The step between the first two positions, in the shown unit.
double FirstStep(const std::function<QString(int)>& textOf, int min, int max) {
  if (max == min) return 1;
  return std::abs(NumberOrPosition(textOf, min + 1) - NumberOrPosition(textOf, min));
}

// What assistive tools see of a stepper: one spin box whose value is the text its display
// shows, read as its text too, with the two arrows as actions. Setting the value clicks the
// arrows, so it goes the same way as clicks.
class StepperAccessible : public QAccessibleWidget,
                          public QAccessibleValueInterface,
                          public QAccessibleTextInterface {
 public:
  explicit StepperAccessible(Stepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {
    addControllingSignal(QStringLiteral("clicked(ui::StepDirection)"));
  }
  Stepper* stepper() const { return static_cast<Stepper*>(widget()); }
  QString shown() const { return stepper()->Associate ? stepper()->Associate->text() : QString::number(stepper()->Position()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return shown();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {increaseAction(), decreaseAction(), setFocusAction()}; }
  void doAction(const QString& name) override {
    if (name == increaseAction()) stepper()->ArrowClick(StepDirection::Up);
    else if (name == decreaseAction()) stepper()->ArrowClick(StepDirection::Down);
    else QAccessibleWidget::doAction(name);
  }

  QVariant currentValue() const override {
    if (const std::optional<double> n = NumberInText(shown())) return *n;
    return stepper()->Position();
  }
  void setCurrentValue(const QVariant& value) override {
    Stepper* s = stepper();
    const int target = NearestPosition(s->TextOf, s->Min(), s->Max(), value.toDouble());
    while (s->Position() != target) s->ArrowClick(target > s->Position() ? StepDirection::Up : StepDirection::Down);
  }
  QVariant maximumValue() const override { return NumberOrPosition(stepper()->TextOf, stepper()->Max()); }
  QVariant minimumValue() const override { return NumberOrPosition(stepper()->TextOf, stepper()->Min()); }
  QVariant minimumStepSize() const override { return FirstStep(stepper()->TextOf, stepper()->Min(), stepper()->Max()); }

  // The shown text, read only.
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return static_cast<int>(shown().size()); }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    return shown().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(shown().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    return {};
  }
};

// A stepper's display is part of its stepper: no object of its own to assistive tools.
class StepperDisplayAccessible : public QAccessibleWidget {
 public:
  explicit StepperDisplayAccessible(QWidget* display) : QAccessibleWidget(display, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.focusable = false;
    return s;
  }
  QString text(QAccessible::Text) const override { return {}; }
};

// A slider whose value is the text it stands for ("+2.0dB"), and its number.
class TrackBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TrackBarAccessible(TrackBar* slider) : QAccessibleWidget(slider, QAccessible::Slider) {
    addControllingSignal(QStringLiteral("valueChanged(int)"));
  }
  TrackBar* slider() const { return static_cast<TrackBar*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value)
      return slider()->TextOf ? slider()->TextOf(slider()->value()) : QString::number(slider()->value());
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return NumberOrPosition(slider()->TextOf, slider()->value()); }
  // The slider's own change handling applies the value, as for a drag.
  void setCurrentValue(const QVariant& value) override {
    slider()->setValue(NearestPosition(slider()->TextOf, slider()->minimum(), slider()->maximum(), value.toDouble()));
  }
  QVariant maximumValue() const override { return NumberOrPosition(slider()->TextOf, slider()->maximum()); }
  QVariant minimumValue() const override { return NumberOrPosition(slider()->TextOf, slider()->minimum()); }
  QVariant minimumStepSize() const override {
    return FirstStep(slider()->TextOf, slider()->minimum(), slider()->maximum());
  }
};

constexpr const char* DisplayOfProperty = "stepperDisplay";

QAccessibleInterface* ControlAccessibleFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("ui::Stepper")) return new StepperAccessible(static_cast<Stepper*>(object));
  if (className == QLatin1String("ui::TrackBar")) return new TrackBarAccessible(static_cast<TrackBar*>(object));
  if (className == QLatin1String("ui::HintEdit") && object->property(DisplayOfProperty).toBool())
    return new StepperDisplayAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

void InstallAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(ControlAccessibleFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace

std::optional<double> NumberInText(const QString& text, QString* unit) {
  static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*(.*?)\\s*$"));
  const QRegularExpressionMatch m = number.match(text);
  if (!m.hasMatch()) return std::nullopt;
  if (unit) *unit = m.captured(2);
  return m.captured(1).toDouble();
}

// --- Stepper -------------------------------------------------------------------------------

Stepper::Stepper(QWidget* parent) : QWidget(parent) {
  InstallAccessibleFactory();
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::StrongFocus);
  repeat_.setSingleShot(false);
  connect(&repeat_, &QTimer::timeout, this, [this] {
    repeat_.setInterval(RepeatIntervalMs);
    ArrowClick(held_);
  });
}

void Stepper::SetRange(int min, int max) {
  min_ = std::min(min, max);
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
}

bool Stepper::SetPosition(int position) {
  const int clamped = std::clamp(position, min_, max_);
  if (clamped == position_) return false;
  position_ = clamped;
  // Without a display the position is the value; with one, its new text is (below).
  if (!Associate && QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, position_);
    QAccessible::updateAccessibility(&event);
  }
  return true;
}

void Stepper::ArrowClick(StepDirection direction) {
  if (direction == StepDirection::None) return;
  if (typing_) CancelTyping();
  if (SetPosition(position_ + (direction == StepDirection::Up ? 1 : -1))) emit clicked(direction);
}

void Stepper::StepTo(int position) {
  if (SetPosition(position)) emit clicked(StepDirection::None);
}

void Stepper::AttachDisplay() {
  if (!Associate) return;
  Associate->setProperty(DisplayOfProperty, true);
  // An interface made for it before (by a text change while assistive tools listen) is the
  // plain edit's: dropped, so that the next one asked for is the display's.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(Associate);
      made && !dynamic_cast<StepperDisplayAccessible*>(made))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  Associate->installEventFilter(this);
  // Told once the window has written the text that goes with the step; cheap when nobody listens.
  connect(Associate, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (typing_) return;
    const std::optional<double> number = NumberInText(text);
    QAccessibleValueChangeEvent event(this, number ? QVariant(*number) : QVariant(position_));
    QAccessible::updateAccessibility(&event);
  });
}

bool Stepper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Associate && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    setFocus(Qt::MouseFocusReason);
  return QWidget::eventFilter(watched, event);
}

std::optional<int> Stepper::PositionOfText(const QString& text) const {
  const QString typed = text.simplified();
  if (typed.isEmpty() || !TextOf) return std::nullopt;
  for (int p = min_; p <= max_; ++p)
    if (TextOf(p).simplified().compare(typed, Qt::CaseInsensitive) == 0) return p;
  QString unit;
  const std::optional<double> number = NumberInText(typed, &unit);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // The number of every position; a word at an end of the range stands one step beyond its
  // neighbours ("OFF" below 21.0Hz is 20 Hz). The unit, when given, is the one shown.
  std::vector<std::optional<double>> numbers;
  bool unitShown = unit.isEmpty();
  for (int p = min_; p <= max_; ++p) {
    QString shownUnit;
    numbers.push_back(NumberInText(TextOf(p), &shownUnit));
    if (numbers.back()) unitShown = unitShown || shownUnit.compare(unit, Qt::CaseInsensitive) == 0;
  }
  const auto extend = [&numbers](std::size_t end, std::size_t next, std::size_t after) {
    if (!numbers[end] && numbers[next] && numbers[after]) numbers[end] = 2 * *numbers[next] - *numbers[after];
  };
  if (numbers.size() >= 3) {
    extend(0, 1, 2);
    extend(numbers.size() - 1, numbers.size() - 2, numbers.size() - 3);
  }
  if (!unitShown) return std::nullopt;
  int best = -1;
  double bestDistance = 0;
  for (int p = min_; p <= max_; ++p) {
    const std::optional<double>& n = numbers[static_cast<std::size_t>(p - min_)];
    if (!n) continue;
    const double distance = std::abs(*n - *number);
    if (best < 0 || distance < bestDistance) {
      best = p;
      bestDistance = distance;
    }
  }
  if (best < 0) return std::nullopt;  // no position shows a number
  return best;
}

void Stepper::TakeTypedText() {
  typing_ = false;
  const QString typed = Associate->text();
  const std::optional<int> position = PositionOfText(typed);
  Associate->setText(shownBeforeTyping_);
  if (!position) {
    emit entryRefused(typed);
    return;
  }
  StepTo(*position);
  emit entryTaken();
}

void Stepper::CancelTyping() {
  typing_ = false;
  Associate->setText(shownBeforeTyping_);
}

void Stepper::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int half = height() / 2;
  const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
  for (int i = 0; i < 2; ++i) {
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = halves[i];
    const bool down = held_ == (i == 0 ? StepDirection::Up : StepDirection::Down);
    button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = halves[i].adjusted(3, 2, -3, -2);
    style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
                           &painter, this);
  }
  if (hasFocus()) {
    // The arrows are small: a two-pixel frame in the highlight colour, plain to see.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void Stepper::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (Associate && typing_) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      TakeTypedText();
      event->accept();
      return;
    }
    if (key == Qt::Key_Escape) {
      CancelTyping();
      event->accept();
      return;
    }
    if (key == Qt::Key_Backspace) {
      QString text = Associate->text();
      text.chop(1);
      Associate->setText(text);
      event->accept();
      return;
    }
  }
  const bool character = !event->text().isEmpty() && event->text().front().isPrint() &&
                         (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  if (Associate && TextOf && character) {
    // The first key replaces the shown text, as typing over a selected text does.
    if (!typing_) {
      typing_ = true;
      shownBeforeTyping_ = Associate->text();
      Associate->clear();
    }
    Associate->setText(Associate->text() + event->text());
    event->accept();
    return;
  }
  switch (key) {
    case Qt::Key_Up: ArrowClick(StepDirection::Up); break;
    case Qt::Key_Down: ArrowClick(StepDirection::Down); break;
    case Qt::Key_PageUp: emit heldStepRequested(StepDirection::Up); break;
    case Qt::Key_PageDown: emit heldStepRequested(StepDirection::Down); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void Stepper::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void Stepper::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Leaving takes what was typed; a menu or another window taking the focus for a moment does not.
  if (typing_ && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
    TakeTypedText();
  update();
}

void Stepper::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  held_ = event->position().y() < height() / 2.0 ? StepDirection::Up : StepDirection::Down;
  emit mouseDown();
  ArrowClick(held_);
  repeat_.start(RepeatDelayMs);
  update();
}

void Stepper::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || held_ == StepDirection::None) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  repeat_.stop();
  held_ = StepDirection::None;
  update();
  emit mouseUp();
}

// --- TrackBar ------------------------------------------------------------------------------

TrackBar::TrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  InstallAccessibleFactory();
  setFocusPolicy(Qt::StrongFocus);
  setStyle(CachedPanelStyle::Shared());  // dozens on a page: their pixmaps copied as plain blends
}

void TrackBar::mousePressEvent(QMouseEvent* event) {
  QSlider::mousePressEvent(event);
  emit clicked();
}

void TrackBar::focusOutEvent(QFocusEvent* event) {
  QSlider::focusOutEvent(event);
  emit exited();
}

void TrackBar::wheelEvent(QWheelEvent* event) {
  // The window decides what a wheel notch moves; a slider never scrolls itself.
  event->ignore();
}

// --- ColorButton ---------------------------------------------------------------------------

ColorButton::ColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setFocusPolicy(Qt::TabFocus);
  setStyle(CachedPanelStyle::Shared());
}

void ColorButton::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  QPalette pal = palette();
  pal.setColor(QPalette::Button, color);
  pal.setColor(QPalette::ButtonText, Qt::black);
  setPalette(pal);
  emit shownStateChanged();
}

// --- Texts with a hint ------------------------------------------------------------------------
// Many on a page: their panels come from the style's cache.

HintGroupBox::HintGroupBox(const QString& caption, const QString& hint, QWidget* parent)
    : QGroupBox(caption, parent), hint_(hint) {
  setStyle(CachedPanelStyle::Shared());
}

void HintGroupBox::SetTitleRepaintingTitle(const QString& title) {
  if (title == this->title()) return;
  // The band of the old and the new title: the label's rectangle (and a check box's) and the
  // frame's top edge, which some styles draw through the title's middle, across the whole width.
  const auto band = [this] {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this) |
                        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, this);
    const QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    return QRect(0, 0, width(), std::max(label.bottom(), frame.top() + frameWidth) + 1);
  };
  if (!isVisible() || !updatesEnabled()) {
    setTitle(title);
    return;
  }
  const QRect before = band();
  // Updates held off for the one call: setUpdatesEnabled(true) would repaint the whole box.
  setAttribute(Qt::WA_UpdatesDisabled, true);
  setTitle(title);
  setAttribute(Qt::WA_UpdatesDisabled, false);
  update(before | band());
}

HintEdit::HintEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  setStyle(CachedPanelStyle::Shared());
}

HintCheckBox::HintCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  setStyle(CachedPanelStyle::Shared());
}

HintRadioButton::HintRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
  setStyle(CachedPanelStyle::Shared());
}

}  // namespace ui
