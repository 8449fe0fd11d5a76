// Drawing of the port list with names shortened in the middle.
#include "ui/widgets/PortComboBox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace ui {

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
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

void PortComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  option.currentText = DisplayedText();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace ui
