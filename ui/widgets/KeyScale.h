// The scale above the key slider: eleven marks, five flats, the natural sign, five sharps.
#pragma once

#include <QStringList>
#include <QWidget>

namespace ui {

class KeyScale : public QWidget {
  Q_OBJECT
 public:
  // `handleMargin`: pixels from each end of the slider to the centre of its handle at the
  // first and last position, so that each mark stands over its position.
  explicit KeyScale(int handleMargin, QWidget* parent = nullptr);

  // Left to right: "b5" .. "b1", the natural sign, "#1" .. "#5".
  static QStringList Marks();
  // Horizontal centre of mark i (0..10) in this widget.
  double MarkX(int i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int handleMargin_;
};

}  // namespace ui
