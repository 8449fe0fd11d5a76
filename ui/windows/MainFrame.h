// The frame window: menu, caption, status bar, and the area that holds the three child
// windows. What the link does reaches it through the session's presenter.
#pragma once

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>
#include <QMenuBar>
#include <QToolButton>

#include "core/LinkControl.h"

namespace ui {

class Program;

// Exchanges caption and hint of the window's translatable controls.
void SwapCaptionsAndHints(QWidget* window);

// The program's main window as the user sees it: the menus (device, language, help), the title
// with the link status, and the grey area that holds the parameter, system and link windows.
class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainFrame(Program& program);
  ~MainFrame() override;

  // Puts a child window into the frame. `closeBox` gives it a close button; a close request
  // only hides it.
  QMdiSubWindow* AddChild(QWidget* window, bool closeBox);
  bool IsShown(core::ChildWindow window) const;
  // Gives parameter and system windows built after the link window the state they would have
  // had if built before it: `active` stays the active child window, and after the first showing
  // they are hidden, their band labels cleared and their captions in the current language.
  void SettleLateWindows(QMdiSubWindow* active);

  // Menu handlers; OnDeviceMenuItem tells its three items apart by the sender.
  void OnDeviceMenuItem(QAction* sender);  // "连接", "断开" or "退出"
  void ShowController();                   // "设备.控制器": the parameter window back on top
  void ShowAbout();                        // "关于"
  // Both language items: switches when the item's language differs from the current one.
  void SwitchLanguage(QAction* item);
  // The switch another frame of the processor set made, which that frame remembers.
  void FollowLanguage(bool english);
  // Starts the session (its windows, its port check) while the frame stays hidden behind
  // another processor's; the first showing then leaves the link and the windows as they are.
  void StartUnshown();

  // Showing makes a child window visible on top of the others, centred the first time and
  // never moved after; hiding keeps its place.
  void ShowWindow(core::ChildWindow window);
  void HideWindow(core::ChildWindow window);

  // The edit menu and the A/B control afresh: texts naming the steps, what can be done now,
  // and which slot is live.
  void RefreshEditCommands();
  QString SlotStatusText() const;

  // The status bar afresh: port and baud rate, what the link does, the last transfer's end.
  void RefreshStatusBar();
  QString StatusPortText() const;
  QString StatusLinkText() const;
  QString StatusResultText() const;
  // The program's own icon, for every window.
  static QIcon ProgramIcon();
  // The sizes drawn ahead into PNG files beside the drawing.
  static constexpr int ProgramIconImageSides[] = {16, 32};

  // Captions in Chinese; the objectNames keep the menu's ids ("Link1", "N2", "aborat1" ...).
  QMdiArea* childArea;  // holds the three child windows
  QMenuBar* mainMenu;
  QMenu* deviceMenu;        // "设备"
  QAction* connectItem;     // "连接": the automatic port check
  QAction* disconnectItem;  // "断开"
  QAction* controllerItem;  // "设备.控制器"
  QAction* quitItem;        // "退出"
  QMenu* controlMenu;       // "控制"
  QMenu* languageMenu;      // "语言"
  QAction* chineseItem;     // "中文"
  QAction* englishItem;     // "English"
  QMenu* helpMenu;          // "帮助"
  QAction* aboutItem;       // "关于"
  QAction* loadPresetItem;  // "导入预设…" in "控制", Ctrl+O
  QAction* savePresetItem;  // "保存预设…" in "控制", Ctrl+S
  QMenu* recentMenu;        // "最近的预设" in "控制": the last eight presets loaded or saved
  QAction* copyModeItem;    // "复制模式…"
  QAction* importEqItem;    // "导入均衡…": filter text into the equaliser shown
  QAction* exportEqItem;    // "导出均衡…"
  QAction* reportItem;      // "报告…": the PDF for the venue
  QAction* remotePanelItem = nullptr;  // "远程面板…": the web panel for phones (where it is built)
  // The recent list's items from the remembered list (also each time the menu opens).
  void RefreshRecentMenu();
  QMenu* editMenu;          // "编辑"
  QAction* undoItem;        // "撤销 …", Ctrl+Z; its text names the step
  QAction* redoItem;        // "重做 …", Ctrl+Y and Ctrl+Shift+Z
  QAction* switchSlotItem;  // "A/B 切换", Ctrl+B
  QAction* copySlotItem;    // "复制 A 到 B"
  // The A/B control in the status bar: the two slots (the live one pressed) and the copy.
  QToolButton* slotAButton = nullptr;
  QToolButton* slotBButton = nullptr;
  QToolButton* copySlotButton = nullptr;
  QLabel* slotStatus = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMetaObject::Connection focusFollower_;  // the area scrolls to the focus; cut before teardown
  void BuildMenu();
  void BuildPresetItems();  // the recent list, copy, equaliser exchange and report in "控制"
  void OnFirstShow();
  void SetWaitText(bool english);
  void TranslateWorkingWindows(bool english);
  QMdiSubWindow* SubWindowOf(core::ChildWindow window) const;
  void CenterOnce(QMdiSubWindow* sub);
  void PaintBackground();
  // Scrolls the child area so that a control that took the focus is in view.
  void ScrollIntoView(QWidget* control);

  Program& program_;
  QLabel* portStatus_ = nullptr;
  QLabel* linkStatus_ = nullptr;
  QLabel* resultStatus_ = nullptr;
  bool shownOnce_ = false;
  bool startAfterPaint_ = false;  // the working windows and the port check wait for the area's first paint
  bool followingLanguage_ = false;
  bool startedUnshown_ = false;
  QSet<QMdiSubWindow*> placed_;
};

}  // namespace ui
