// The component kinds the parameter window is built from: spin arrows, clamping sliders,
// coloured buttons and texts that carry a hint and a parameter address as data.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

namespace ui {

// Hints are data (English text for the language switch, or a value); they are never shown
// as tooltips. The tag is the parameter address a control edits, 0 while unbound.

enum class StepDirection { None, Up, Down };

// Spin arrows beside a display edit: a position inside [min, max] that an arrow moves by one
// and never wraps. Pressing an arrow clicks at once; holding it repeats the click by itself.
// With focus, Up and Down click an arrow; PageUp and PageDown ask for a held arrow's step.
class Stepper : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int tag READ tag WRITE setTag)
  Q_PROPERTY(int position READ Position)
 public:
  explicit Stepper(QWidget* parent = nullptr);

  void SetRange(int min, int max);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Keeps the position inside the range; true when it moved. Emits nothing.
  bool SetPosition(int position);
  // One click of an arrow: moves by one and emits clicked only when the position moved.
  void ArrowClick(StepDirection direction);

  // The display edit the window writes; the stepper itself never touches it.
  QLineEdit* Associate = nullptr;

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Delay before a held arrow starts repeating, and the repeat interval.
  static constexpr int RepeatDelayMs = 400;
  static constexpr int RepeatIntervalMs = 100;

  QSize sizeHint() const override { return {17, 21}; }

 signals:
  void clicked(ui::StepDirection direction);
  void mouseDown();
  void mouseUp();
  // PageUp / PageDown: the owner steps as for an arrow held past the repeat delay.
  void heldStepRequested(ui::StepDirection direction);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int tag_ = 0;
  StepDirection held_ = StepDirection::None;
  QTimer repeat_;
};

// A slider whose position stays in its range and that reports only real changes (QSlider's
// valueChanged), plus the click and focus-loss the window uses to aim the mouse wheel. The
// wheel itself is left to the window.
class TrackBar : public QSlider {
  Q_OBJECT
  Q_PROPERTY(int tag READ tag WRITE setTag)
 public:
  explicit TrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 signals:
  void clicked();
  void exited();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int tag_ = 0;
};

// A push button with a settable face colour, a caption and a hint.
class ColorButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString hint READ hint WRITE setHint)
  Q_PROPERTY(int tag READ tag WRITE setTag)
  Q_PROPERTY(QColor color READ Color WRITE SetColor)
 public:
  static QColor Lime() { return {0, 255, 0}; }
  static QColor Gray() { return {128, 128, 128}; }

  explicit ColorButton(const QString& caption = {}, QWidget* parent = nullptr);

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  bool IsLime() const { return color_ == Lime(); }

  QString hint() const { return hint_; }
  void setHint(const QString& hint);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 signals:
  // Its colour or hint changed: what it shows of a state (lit, phase, bypass) may have changed.
  void shownStateChanged();

 private:
  QColor color_;
  QString hint_;
  int tag_ = 0;
};

class HintLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString hint READ hint WRITE setHint)
 public:
  HintLabel(const QString& caption, const QString& hint, QWidget* parent = nullptr)
      : QLabel(caption, parent), hint_(hint) {}
  QString hint() const { return hint_; }
  void setHint(const QString& hint) { hint_ = hint; }

 private:
  QString hint_;
};

class HintGroupBox : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QString hint READ hint WRITE setHint)
 public:
  HintGroupBox(const QString& caption, const QString& hint, QWidget* parent = nullptr);
  QString hint() const { return hint_; }
  void setHint(const QString& hint) { hint_ = hint; }

 private:
  QString hint_;
};

// Display edits, number boxes and the equaliser value edits (whose hint holds their kind).
class HintEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString hint READ hint WRITE setHint)
  Q_PROPERTY(int tag READ tag WRITE setTag)
 public:
  explicit HintEdit(const QString& text = {}, QWidget* parent = nullptr);
  QString hint() const { return hint_; }
  void setHint(const QString& hint) { hint_ = hint; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 private:
  QString hint_;
  int tag_ = 0;
};

class HintCheckBox : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(QString hint READ hint WRITE setHint)
  Q_PROPERTY(int tag READ tag WRITE setTag)
 public:
  explicit HintCheckBox(const QString& caption = {}, QWidget* parent = nullptr);
  QString hint() const { return hint_; }
  void setHint(const QString& hint) { hint_ = hint; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 private:
  QString hint_;
  int tag_ = 0;
};

class HintRadioButton : public QRadioButton {
  Q_OBJECT
  Q_PROPERTY(int tag READ tag WRITE setTag)
 public:
  explicit HintRadioButton(const QString& caption = {}, QWidget* parent = nullptr);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 private:
  int tag_ = 0;
};

}  // namespace ui
