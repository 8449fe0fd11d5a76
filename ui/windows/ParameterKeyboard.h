// Keyboard use of the parameter window: which widgets take focus, the Tab order in reading
// order (box by box, each box row by row), Ctrl+Tab between the channel pages, and the focus
// kept on the control the user was on.
#pragma once

#include <vector>

class QTabWidget;
class QWidget;

namespace ui {

class FocusKeeper;

class ParameterKeyboard {
 public:
  // The window's areas the keyboard walks, in the order Tab reaches them.
  struct Areas {
    QTabWidget* channelTabs = nullptr;
    std::vector<QWidget*> volumeSliders;  // of the tab row
    std::vector<QWidget*> eqButtons;      // "EQ Reset" and the two bypass buttons
    QTabWidget* functionPages = nullptr;
    QWidget* systemPage = nullptr;
    QWidget* placeholderEdit = nullptr;  // never takes the focus
  };

  // Focus policies, the Tab order and the page shortcuts of window; run once at its creation.
  ParameterKeyboard(QWidget* window, const Areas& areas);

  // The focus back on the control the user was on, after something else took it.
  void ReturnFocus();

 private:
  FocusKeeper* keeper_ = nullptr;  // a child of the window
};

}  // namespace ui
