// The link window "PC<<--->>Device": what the port check and the transfers are doing.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "core/Bilingual.h"

namespace ui {

// Shows the user that the program is looking for the processor or moving its settings: what
// it is doing, a progress bar, and a request to wait.
class LinkWindow : public QWidget {
  Q_OBJECT
 public:
  explicit LinkWindow(QWidget* parent = nullptr);

  // The request to wait, in either language.
  static const core::Bilingual<QString> WaitText;

  QLabel* titleLabel;     // the program's name
  QLabel* progressLabel;  // "Check Port", "Device Data to PC..." and the like
  QProgressBar* progressBar;
  QLabel* waitLabel;         // "请稍等,此操作可能需要几十秒时间。"
  QPushButton* checkButton;  // "Check": never visible, clicked from code
};

}  // namespace ui
