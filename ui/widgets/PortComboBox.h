// The port list of the system page: long device paths stay readable in a narrow box, a port
// that cannot be used says why, and a name or path can be typed in.
#pragma once

#include <QComboBox>
#include <QString>

namespace ui {

// A port name too long for the box (a /dev/serial/by-id/... path) is shortened in the middle,
// so that both its start and its distinctive end show, and the whole name is the tooltip; the
// open list is as wide as its longest name. The box takes typed text; Enter hands it on as
// PortEntered instead of adding it to the list.
class PortComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit PortComboBox(QWidget* parent = nullptr);

  // The current name as the box draws it while it is not being edited.
  QString DisplayedText() const;
  void showPopup() override;

  // Why the port of item `index` cannot be used, in both languages ("" for none): said after
  // its name in its tooltip in the list, and in the box's tooltip while it is chosen.
  void SetProblem(int index, const QString& chinese, const QString& english);
  QString Problem(int index) const;  // in the language shown
  void SetEnglish(bool english);

 signals:
  // Enter in the box, with the text it holds.
  void PortEntered(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int TextRoom() const;
  void RefreshTips();
  // While the box is not being edited, the shortened name is drawn and its editor is hidden.
  void ShowEditorText(bool shown);
  bool english_ = false;
};

}  // namespace ui
