// The application's style, with the plain panels of the parameter window's many small controls
// (edit frames, button faces, check marks, group frames) drawn once per look and then copied,
// and the sliders' own kept pixmaps copied as plain blends.
#pragma once

#include <QProxyStyle>

namespace ui {

class CachedPanelStyle : public QProxyStyle {
 public:
  // One instance for every control that uses it, owned by the application object.
  static CachedPanelStyle* Shared();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  // The focus ring and a lit button's mark over what the base style draws (ProgramStyle.h).
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;

 private:
  CachedPanelStyle() = default;
};

}  // namespace ui
