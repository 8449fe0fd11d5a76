// Behaviour of the parameter window's component widgets.
#include "ui/widgets/ControlWidgets.h"

#include "ui/widgets/CachedPanelStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWheelEvent>
#include <algorithm>

namespace ui {

namespace {

// What assistive tools see of a stepper: a spin box whose value is the position (its text the
// display edit's), with the two arrows as actions. Changing the value clicks the arrows, so it
// goes the same way as a click.
class StepperAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit StepperAccessible(Stepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {
    addControllingSignal(QStringLiteral("clicked(ui::StepDirection)"));
  }
  Stepper* stepper() const { return static_cast<Stepper*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value && stepper()->Associate) return stepper()->Associate->text();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {increaseAction(), decreaseAction(), setFocusAction()}; }
  void doAction(const QString& name) override {
    if (name == increaseAction()) stepper()->ArrowClick(StepDirection::Up);
    else if (name == decreaseAction()) stepper()->ArrowClick(StepDirection::Down);
    else QAccessibleWidget::doAction(name);
  }

  QVariant currentValue() const override { return stepper()->Position(); }
  void setCurrentValue(const QVariant& value) override {
    const int target = std::clamp(value.toInt(), stepper()->Min(), stepper()->Max());
    while (stepper()->Position() != target)
      stepper()->ArrowClick(target > stepper()->Position() ? StepDirection::Up : StepDirection::Down);
  }
  QVariant maximumValue() const override { return stepper()->Max(); }
  QVariant minimumValue() const override { return stepper()->Min(); }
  QVariant minimumStepSize() const override { return 1; }
};

QAccessibleInterface* StepperAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("ui::Stepper") && object && object->isWidgetType())
    return new StepperAccessible(static_cast<Stepper*>(object));
  return nullptr;
}

}  // namespace

// --- Stepper -------------------------------------------------------------------------------

Stepper::Stepper(QWidget* parent) : QWidget(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(StepperAccessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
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
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, position_);
    QAccessible::updateAccessibility(&event);
  }
  return true;
}

void Stepper::ArrowClick(StepDirection direction) {
  if (direction == StepDirection::None) return;
  if (SetPosition(position_ + (direction == StepDirection::Up ? 1 : -1))) emit clicked(direction);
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
  switch (event->key()) {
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

void ColorButton::setHint(const QString& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  emit shownStateChanged();
}

// --- Texts with a hint ------------------------------------------------------------------------
// Many on a page: their panels come from the style's cache.

HintGroupBox::HintGroupBox(const QString& caption, const QString& hint, QWidget* parent)
    : QGroupBox(caption, parent), hint_(hint) {
  setStyle(CachedPanelStyle::Shared());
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
