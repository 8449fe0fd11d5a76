// The port list of the system page: long device paths stay readable in a narrow box.
#pragma once

#include <QComboBox>
#include <QString>

namespace ui {

// A port name too long for the box (a /dev/serial/by-id/... path) is shortened in the middle,
// so that both its start and its distinctive end show, and the whole name is the tooltip; the
// open list is as wide as its longest name.
class PortComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit PortComboBox(QWidget* parent = nullptr);

  // The current name as the box draws it.
  QString DisplayedText() const;
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int TextRoom() const;
};

}  // namespace ui
