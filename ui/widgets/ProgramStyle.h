// The application's style: the platform's own, with what it makes or draws at the first window
// arranged so that the first window comes up sooner and looks the same.
#pragma once

#include <QColor>
#include <QProxyStyle>

namespace ui {

class ProgramStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit ProgramStyle(const QString& baseKey = {}) : QProxyStyle(baseKey) {}
  // Standard icons are handed out deferred (see DeferredIcons.h).
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  // A progress bar's groove is drawn in strips: its antialiased outline is a run of one-pixel
  // spans, and Qt 6.4 hands a run of more than 96 to its paint thread pool and waits, which at
  // the first window means starting the pool's threads. The strips cover every pixel once.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  // The focus ring over controls with the keyboard focus (see DrawFocusRing).
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

  // Standard icons made so far through any program style: what the start-up test watches.
  static int IconsMade();
};

// The focus ring: two pixels of black along the inside of the control's edge, over whatever the
// control drew there. Black stands at least 3 : 1 from every face and ground of the program
// (silver, sky blue, olive tabs, white edits, lime and gray buttons), so the ring's pixels change
// by that much between focused and unfocused, on every kind of control.
QColor FocusRingColor();
void DrawFocusRing(QPainter* painter, const QRect& rect);
// The ring for the elements after which it goes, where the option says the control has the focus:
// push buttons, check boxes, radio buttons, sliders, combo boxes, tool buttons, framed edits and
// the stepper's arrows. A tab row under a style sheet draws its ring itself.
void DrawFocusRingAfter(QStyle::ControlElement element, const QStyleOption* option, QPainter* painter);
void DrawFocusRingAfter(QStyle::ComplexControl control, const QStyleOption* option, QPainter* painter);
void DrawFocusRingAfter(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                        const QWidget* widget);
// A button that shows a state and is lit (its "lit" property) carries a black dot at its left, so
// that the lit one of a pair is told apart by more than its colour.
void DrawLitMark(const QStyleOption* option, QPainter* painter, const QWidget* widget);
constexpr const char* LitProperty = "lit";

// Makes a ProgramStyle the application's style, over the style the application had (the
// platform's, or one chosen with -style), unless it is one already; the program, its tests and its
// benchmarks all run with it.
void UseProgramStyle();

}  // namespace ui
