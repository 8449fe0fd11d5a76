// The component kinds the parameter window is built from: spin arrows, clamping sliders,
// coloured buttons and texts that carry a hint.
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
#include <functional>
#include <optional>

#include "core/Catalogue.h"

namespace ui {

// Hints are the other language's text for the language switch; they are never shown as
// tooltips. Which parameter a control edits is the parameter window's binding table's.

using StepDirection = core::StepDirection;

// The number a shown text begins with ("-84.0dB" gives -84 and the unit "dB"), or nothing for a
// text without one ("OFF", "Music 1").
std::optional<double> NumberInText(const QString& text, QString* unit = nullptr);

// Spin arrows beside a display edit: a position inside [min, max] that an arrow moves by one
// and never wraps. Pressing an arrow clicks at once; holding it repeats the click by itself.
// With focus, Up and Down click an arrow; PageUp and PageDown ask for a held arrow's step.
// Once its display is attached, a click into the display focuses the stepper, and typed text
// goes into the display: Enter takes it, Escape puts the shown text back.
class Stepper : public QWidget {
  Q_OBJECT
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

  // The display edit the window writes; the stepper writes it only while text is typed.
  QLineEdit* Associate = nullptr;
  // The text shown for a position, given by the owner: typed text is read against it, and
  // assistive tools hear the display's text as the value.
  std::function<QString(int)> TextOf;
  // Makes Associate part of the stepper, for the mouse, the keyboard and assistive tools.
  void AttachDisplay();

  // The position a typed text names: a shown text itself (in any case), or a number with or
  // without the shown unit, which takes the position whose number is nearest; nothing for
  // any other text.
  std::optional<int> PositionOfText(const QString& text) const;
  // Straight to a position, as one click to it: emits clicked(None) once, when it moved.
  void StepTo(int position);
  bool Typing() const { return typing_; }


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
  // Typed text that names no position; the display shows the old text again.
  void entryRefused(const QString& typed);
  // Typed text that was taken, whether or not it moved the position.
  void entryTaken();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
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
  StepDirection held_ = StepDirection::None;
  QTimer repeat_;
  bool typing_ = false;
  QString shownBeforeTyping_;
  void TakeTypedText();
  void CancelTyping();
};

// A slider whose position stays in its range and that reports only real changes (QSlider's
// valueChanged), plus the click and focus-loss the window uses to aim the mouse wheel. The
// wheel itself is left to the window.
class TrackBar : public QSlider {
  Q_OBJECT
 public:
  explicit TrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  // The text shown for a position ("+2.0dB", "45.0%"), given by the owner; assistive tools
  // hear it as the value. The position itself while unset.
  std::function<QString(int)> TextOf;

 signals:
  void clicked();
  void exited();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
};

// A push button with a settable face colour, a caption and a hint.
class ColorButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString hint READ hint WRITE setHint)
  Q_PROPERTY(QColor color READ Color WRITE SetColor)
 public:
  static QColor Lime() { return {0, 255, 0}; }
  static QColor Gray() { return {128, 128, 128}; }

  explicit ColorButton(const QString& caption = {}, QWidget* parent = nullptr);

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  bool IsLime() const { return color_ == Lime(); }

  QString hint() const { return hint_; }
  void setHint(const QString& hint) { hint_ = hint; }

 signals:
  // Its colour changed, or its owner changed the state it stands for: what it shows of a state
  // (lit, phase, bypass) may have changed.
  void shownStateChanged();

 private:
  QColor color_;
  QString hint_;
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
  // A new title, repainted where titles stand: across the top of the box down to the frame's
  // top edge. QGroupBox::setTitle repaints the whole box, and so every control inside it.
  void SetTitleRepaintingTitle(const QString& title);

 private:
  QString hint_;
};

// Display edits, number boxes and the equaliser value edits.
class HintEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString hint READ hint WRITE setHint)
 public:
  explicit HintEdit(const QString& text = {}, QWidget* parent = nullptr);
  QString hint() const { return hint_; }
  void setHint(const QString& hint) { hint_ = hint; }

 private:
  QString hint_;
};

class HintCheckBox : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(QString hint READ hint WRITE setHint)
 public:
  explicit HintCheckBox(const QString& caption = {}, QWidget* parent = nullptr);
  QString hint() const { return hint_; }
  void setHint(const QString& hint) { hint_ = hint; }

 private:
  QString hint_;
};

class HintRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit HintRadioButton(const QString& caption = {}, QWidget* parent = nullptr);
};

}  // namespace ui
