// The link window "PC<<--->>Device": what the port check and the transfers are doing.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace ui {

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QProgressBar* RzProgressBar1;
  QLabel* Label3;
  QPushButton* Button1;  // "Check": never visible, clicked from code
};

}  // namespace ui
