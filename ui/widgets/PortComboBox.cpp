// Drawing of the port list with names shortened in the middle, the reasons beside the ports,
// and typed entry.
#include "ui/widgets/PortComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace ui {

namespace {
constexpr int ChineseProblemRole = Qt::UserRole + 1;
constexpr int EnglishProblemRole = Qt::UserRole + 2;
}  // namespace

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);  // a completion would turn a typed "COM1" into "COM10"
  ShowEditorText(false);
  connect(this, &QComboBox::currentTextChanged, this, [this] { RefreshTips(); });
  connect(this, &QComboBox::currentIndexChanged, this, [this] { RefreshTips(); });
}

int PortComboBox::TextRoom() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  return std::max(0, field.width() - 4);
}

QString PortComboBox::DisplayedText() const {
  return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, TextRoom());
}

void PortComboBox::showPopup() {
  int widest = width();
  for (int i = 0; i < count(); ++i)
    widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)) + 40);  // text, margins, scroll bar
  view()->setMinimumWidth(widest);
  view()->setTextElideMode(Qt::ElideMiddle);
  QComboBox::showPopup();
}

void PortComboBox::SetProblem(int index, const QString& chinese, const QString& english) {
  if (index < 0 || index >= count()) return;
  setItemData(index, chinese, ChineseProblemRole);
  setItemData(index, english, EnglishProblemRole);
  RefreshTips();
}

QString PortComboBox::Problem(int index) const {
  if (index < 0 || index >= count()) return {};
  return itemData(index, english_ ? EnglishProblemRole : ChineseProblemRole).toString();
}

void PortComboBox::SetEnglish(bool english) {
  if (english == english_) return;
  english_ = english;
  RefreshTips();
}

void PortComboBox::RefreshTips() {
  for (int i = 0; i < count(); ++i) {
    const QString problem = Problem(i);
    const QString tip = problem.isEmpty() ? itemText(i) : itemText(i) + QStringLiteral(": ") + problem;
    if (itemData(i, Qt::ToolTipRole).toString() != tip) setItemData(i, tip, Qt::ToolTipRole);
  }
  // A typed text that is no item yet has no reason to show.
  const int index = currentIndex();
  const bool isItem = index >= 0 && itemText(index) == currentText();
  setToolTip(isItem ? itemData(index, Qt::ToolTipRole).toString() : currentText());
}

void PortComboBox::ShowEditorText(bool shown) {
  // The box forwards keys to its editor also while the editor is hidden; a click into the
  // field gives the box the focus, which shows it.
  if (QLineEdit* editor = lineEdit()) editor->setVisible(shown);
  update();
}

void PortComboBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    emit PortEntered(currentText());
    return;
  }
  QComboBox::keyPressEvent(event);
}

void PortComboBox::focusInEvent(QFocusEvent* event) {
  ShowEditorText(true);
  QComboBox::focusInEvent(event);
}

void PortComboBox::focusOutEvent(QFocusEvent* event) {
  ShowEditorText(false);
  QComboBox::focusOutEvent(event);
}

void PortComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (hasFocus()) return;  // the editor shows the whole text being edited
  option.currentText = DisplayedText();
  option.editable = false;  // the style draws a label only for a box that is not editable
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace ui
