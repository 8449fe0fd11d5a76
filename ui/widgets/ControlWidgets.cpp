// Behaviour of the parameter window's component widgets.
#include "ui/widgets/ControlWidgets.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWheelEvent>
#include <algorithm>

namespace ui {

// --- Stepper -------------------------------------------------------------------------------

Stepper::Stepper(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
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
}

void ColorButton::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  QPalette pal = palette();
  pal.setColor(QPalette::Button, color);
  pal.setColor(QPalette::ButtonText, Qt::black);
  setPalette(pal);
}

}  // namespace ui
