// The frame window: menu, closing, the link's view of the windows, and the start-up actions.
#include "ui/windows/MainFrame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QFileInfo>
#include <QMenuBar>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "core/Bilingual.h"
#include "core/session/Session.h"
#include "ui/platform/StartupTrace.h"
#include "ui/widgets/DeferredIcons.h"
#include "ui/widgets/PortComboBox.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"
#ifdef AEC_HAVE_WEB_PANEL
#include "ui/windows/RemotePanel.h"
#endif
#include "ui/windows/SessionPresenter.h"
#include "ui/windows/SystemWindow.h"

// The icon lives in the window library's resources; a static library registers them only
// when asked to.
static void RegisterIconResources() { Q_INIT_RESOURCE(icons); }

namespace ui {

namespace {

using Texts = core::Bilingual<QString>;
const Texts NoRecentPresets{QStringLiteral("（无）"), QStringLiteral("(none)")};
QString Q(const std::string& s) { return QString::fromStdString(s); }

QAction* MakeItem(QMenu* menu, const char* name, const QString& caption, const QString& english) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setProperty("hint", english);
  return a;
}
QMenu* MakeMenu(QWidget* parent, const char* name, const QString& caption, const QString& english) {
  auto* m = new QMenu(caption, parent);
  m->setObjectName(name);
  m->setProperty("hint", english);
  return m;
}
}  // namespace

// The focus moves while the frame's widgets go down (QWidget's own destructor closes the
// window), when this is no MainFrame any more.
MainFrame::~MainFrame() { disconnect(focusFollower_); }

MainFrame::MainFrame(Program& program) : program_(program) {
  setObjectName("Form1");
  setWindowTitle(program_.AppTitle());
  resize(1223, 740);

  childArea = new QMdiArea(this);
  childArea->setObjectName("RzSeparator1");
  setCentralWidget(childArea);
  childArea->viewport()->installEventFilter(this);
  // On a screen smaller than the parameter window, the area scrolls, and follows the focus.
  childArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  childArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  focusFollower_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ScrollIntoView(now); });
  PaintBackground();
  StartupMark("frame: area");
  setWindowIcon(ProgramIcon());
  // Also for the windows that have no frame above them, and for the child windows' own icons
  // that are made before theirs is set.
  QApplication::setWindowIcon(ProgramIcon());
  StartupMark("frame: icon");

  BuildMenu();
  StartupMark("frame: menu");

  // Where things stand, always in view: the port, the link, how the last transfer ended.
  portStatus_ = new QLabel(this);
  portStatus_->setObjectName("PortStatus");
  linkStatus_ = new QLabel(this);
  linkStatus_->setObjectName("LinkStatus");
  resultStatus_ = new QLabel(this);
  resultStatus_->setObjectName("ResultStatus");
  const auto separator = [this] {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
  };
  for (QLabel* l : {portStatus_, linkStatus_, resultStatus_}) l->setContentsMargins(6, 0, 6, 0);
  // The result takes the room that is left; its whole text is also its tooltip.
  resultStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addWidget(portStatus_);
  statusBar()->addWidget(separator());
  statusBar()->addWidget(linkStatus_);
  statusBar()->addWidget(separator());
  statusBar()->addWidget(resultStatus_, 1);

  // A/B: press the slot to hear it; the copy starts a comparison.
  auto* slotBox = new QWidget(this);
  slotBox->setObjectName("ABControl");
  auto* slotRow = new QHBoxLayout(slotBox);
  slotRow->setContentsMargins(0, 0, 0, 0);
  slotRow->setSpacing(2);
  slotStatus = new QLabel(slotBox);
  slotStatus->setObjectName("SlotStatus");
  const auto slotButton = [&](const char* name, const QString& text) {
    auto* b = new QToolButton(slotBox);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(false);
    slotRow->addWidget(b);
    return b;
  };
  slotRow->addWidget(slotStatus);
  slotAButton = slotButton("SlotAButton", QStringLiteral("A"));
  slotBButton = slotButton("SlotBButton", QStringLiteral("B"));
  copySlotButton = slotButton("CopySlotButton", QStringLiteral("A→B"));
  slotAButton->setCheckable(true);
  slotBButton->setCheckable(true);
  for (QToolButton* b : {slotAButton, slotBButton})
    connect(b, &QToolButton::clicked, this, [this, b] {
      const int slot = b == slotAButton ? 0 : 1;
      if (program_.session()->history().abSlots().Live() != slot) program_.session()->SwitchSlots();
      RefreshEditCommands();  // a press on the live slot leaves it pressed
    });
  connect(copySlotButton, &QToolButton::clicked, this, [this] { program_.session()->CopyLiveToOther(); });
  statusBar()->addPermanentWidget(slotBox);
  StartupMark("frame: status bar built");
  RefreshStatusBar();
  StartupMark("frame: status bar texts");
}

QIcon MainFrame::ProgramIcon() {
  // Every child window asks at once for the small icon, which is a ready-drawn image of the
  // drawing; the drawing, whose reader is a plugin of its own, is read when a window system asks
  // for another size.
  static const QIcon icon = [] {
    RegisterIconResources();
    QList<QImage> ready;
    for (int side : ProgramIconImageSides)
      ready << ReadPng(QStringLiteral(":/icons/audio-effect-controller-%1.png").arg(side));
    return DeferredIcon([] { return QIcon(QStringLiteral(":/icons/audio-effect-controller.svg")); },
                        /*knownNotNull=*/true, ready);
  }();
  return icon;
}

void MainFrame::BuildMenu() {
  mainMenu = menuBar();
  mainMenu->setObjectName("MainMenu1");
  // Every menu and item has its access key in both languages: "设备(&D)" and "&Device".
  deviceMenu = MakeMenu(mainMenu, "Link1", QStringLiteral("设备(&D)"), QStringLiteral("&Device"));
  connectItem = MakeItem(deviceMenu, "Connect1", QStringLiteral("连接(&C)"), QStringLiteral("&Connect"));
  disconnectItem = MakeItem(deviceMenu, "Disconnect1", QStringLiteral("断开(&D)"), QStringLiteral("&Disconnect"));
  deviceMenu->addSeparator()->setObjectName("N1");
  controllerItem =
      MakeItem(deviceMenu, "N2", QStringLiteral("设备.控制器(&T)"), QStringLiteral("Device.Con&trol"));
  deviceMenu->addSeparator()->setObjectName("N7");
  quitItem = MakeItem(deviceMenu, "N3", QStringLiteral("退出(&Q)"), QStringLiteral("&Quit"));
  controlMenu = MakeMenu(mainMenu, "Open1", QStringLiteral("控制(&C)"), QStringLiteral("&Control"));
  languageMenu = MakeMenu(controlMenu, "N4", QStringLiteral("语言(&L)"), QStringLiteral("&Language"));
  controlMenu->addMenu(languageMenu);
  chineseItem = MakeItem(languageMenu, "N5", QStringLiteral("中文(&Z)"), QStringLiteral("中文(&Z)"));
  englishItem = MakeItem(languageMenu, "English1", QStringLiteral("&English"), QStringLiteral("&English"));
  // The language shown is the checked one.
  auto* languages = new QActionGroup(languageMenu);
  for (QAction* item : {chineseItem, englishItem}) {
    item->setCheckable(true);
    languages->addAction(item);
  }
  chineseItem->setChecked(true);
  helpMenu = MakeMenu(mainMenu, "help1", QStringLiteral("帮助(&H)"), QStringLiteral("&Help"));
  aboutItem = MakeItem(helpMenu, "aborat1", QStringLiteral("关于(&A)"), QStringLiteral("&About"));
  controlMenu->addSeparator();
  loadPresetItem =
      MakeItem(controlMenu, "LoadPresetItem", QStringLiteral("导入预设(&O)…"), QStringLiteral("Load &preset…"));
  savePresetItem =
      MakeItem(controlMenu, "SavePresetItem", QStringLiteral("保存预设(&S)…"), QStringLiteral("&Save preset…"));
  loadPresetItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  savePresetItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  aboutItem->setShortcut(QKeySequence(Qt::Key_F1));
  editMenu = MakeMenu(mainMenu, "EditMenu", QStringLiteral("编辑(&E)"), QStringLiteral("&Edit"));
  // Their texts follow the history and the language; no hint to exchange.
  const auto editItem = [this](const char* name) {
    QAction* a = editMenu->addAction(QString());
    a->setObjectName(name);
    return a;
  };
  undoItem = editItem("UndoItem");
  redoItem = editItem("RedoItem");
  editMenu->addSeparator();
  switchSlotItem = editItem("SwitchSlotItem");
  copySlotItem = editItem("CopySlotItem");
  undoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redoItem->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  switchSlotItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  copySlotItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
  // The focus stays on the control the user was on, whatever the step changed.
  const auto thenBack = [this](auto step) {
    return [this, step] {
      step();
      if (program_.parameterWindow()) program_.parameterWindow()->ReturnFocus();
    };
  };
  connect(undoItem, &QAction::triggered, this, thenBack([this] { program_.session()->Undo(); }));
  connect(redoItem, &QAction::triggered, this, thenBack([this] { program_.session()->Redo(); }));
  connect(switchSlotItem, &QAction::triggered, this, thenBack([this] { program_.session()->SwitchSlots(); }));
  connect(copySlotItem, &QAction::triggered, this, thenBack([this] { program_.session()->CopyLiveToOther(); }));
  // The texts are right whenever the menu opens, also for a step still being gathered.
  connect(editMenu, &QMenu::aboutToShow, this, &MainFrame::RefreshEditCommands);

  mainMenu->addMenu(deviceMenu);
  mainMenu->addMenu(editMenu);
  mainMenu->addMenu(controlMenu);
  mainMenu->addMenu(helpMenu);
  // F10 opens the first menu, as on other desktops.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this, [this] {
    mainMenu->setFocus(Qt::MenuBarFocusReason);
    mainMenu->setActiveAction(deviceMenu->menuAction());
  });
  menuKey->setObjectName("MenuBarKey");
  // As high in English as in Chinese, whose glyphs need a pixel more: a language switch that
  // changed its height moved the area below and repainted the whole frame.
  mainMenu->setMinimumHeight(mainMenu->sizeHint().height());

  for (QAction* item : {connectItem, disconnectItem, quitItem})
    connect(item, &QAction::triggered, this, [this, item] { OnDeviceMenuItem(item); });
  connect(controllerItem, &QAction::triggered, this, &MainFrame::ShowController);
  connect(aboutItem, &QAction::triggered, this, &MainFrame::ShowAbout);
  connect(loadPresetItem, &QAction::triggered, this, thenBack([this] { program_.presenter()->LoadPreset(this); }));
  connect(savePresetItem, &QAction::triggered, this, thenBack([this] { program_.presenter()->SavePreset(this); }));
  connect(chineseItem, &QAction::triggered, this, [this] { SwitchLanguage(chineseItem); });
  connect(englishItem, &QAction::triggered, this, [this] { SwitchLanguage(englishItem); });
  BuildPresetItems();
}

QMdiSubWindow* MainFrame::AddChild(QWidget* window, bool closeBox) {
  // A window added while the frame is on screen stays hidden until it is shown: shown in the
  // area and hidden again at once, it made the frame paint everything a second time. It is
  // laid out off the screen instead, as a showing would have done. (Every child window has a
  // fixed size.)
  const bool late = isVisible();
  if (late) {
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    window->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
  }
  Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeBox) flags |= Qt::WindowCloseButtonHint;
  QMdiSubWindow* sub = childArea->addSubWindow(window, flags);
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->setOption(QMdiSubWindow::RubberBandResize, false);
  if (late) {
    // The hidden window does not count for the size hint: its own size and the frame's.
    sub->hide();
    const QMargins frame = sub->layout() ? sub->layout()->contentsMargins() : QMargins();
    sub->setFixedSize(window->size().grownBy(frame));
  } else {
    sub->setFixedSize(sub->sizeHint());
  }
  sub->installEventFilter(this);
  sub->setWindowIcon(ProgramIcon());
  if (!late) sub->show();
  return sub;
}

void MainFrame::PaintBackground() {
  // The gradient spans the whole area; it is rebuilt when the area changes size, because the
  // area paints damaged parts one by one and a relative gradient would restart in each.
  const int height = std::max(1, childArea->viewport()->height());
  QLinearGradient gradient(0, 0, 0, height);
  gradient.setColorAt(0, QColor(128, 128, 128));
  gradient.setColorAt(1, palette().color(QPalette::Dark));
  childArea->setBackground(gradient);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == childArea->viewport() && event->type() == QEvent::Resize) PaintBackground();
  if (watched == childArea->viewport() && event->type() == QEvent::Paint && startAfterPaint_) {
    startAfterPaint_ = false;
    QTimer::singleShot(0, this, [this] {  // after this paint
      // The port check first: its first port's wait after the opening passes while the
      // windows are built.
      program_.LocalLinkAction();
      program_.session()->CheckPorts();
      StartupMark("port check started");
      program_.BuildWorkingWindows();
      StartupMark("late windows built");
    });
  }
  // A child window's close request only hides it; the system window's also re-enables the
  // parameter window.
  if (event->type() == QEvent::Close) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
      event->ignore();
      sub->hide();
      if (sub == SubWindowOf(core::ChildWindow::System)) program_.parameterWindow()->setEnabled(true);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainFrame::ScrollIntoView(QWidget* control) {
  QWidget* viewport = childArea->viewport();
  if (!control || !viewport->isAncestorOf(control)) return;
  constexpr int Margin = 4;
  const QRect shown = viewport->rect();
  const QRect place(control->mapTo(viewport, QPoint(0, 0)), control->size());
  auto follow = [](QScrollBar* bar, int low, int high, int first, int last) {
    if (last > high) bar->setValue(bar->value() + std::min(last - high, first - low));
    else if (first < low) bar->setValue(bar->value() - (low - first));
  };
  follow(childArea->horizontalScrollBar(), shown.left() + Margin, shown.right() - Margin, place.left(), place.right());
  follow(childArea->verticalScrollBar(), shown.top() + Margin, shown.bottom() - Margin, place.top(), place.bottom());
}

QMdiSubWindow* MainFrame::SubWindowOf(core::ChildWindow window) const {
  QWidget* w = nullptr;
  switch (window) {
    case core::ChildWindow::Parameter: w = program_.parameterWindow(); break;
    case core::ChildWindow::System: w = program_.systemWindow(); break;
    case core::ChildWindow::Link: w = program_.linkWindow(); break;
  }
  return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

bool MainFrame::IsShown(core::ChildWindow window) const {
  const QMdiSubWindow* sub = SubWindowOf(window);
  return sub && !sub->isHidden();
}

void MainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    OnFirstShow();
  }
}

void MainFrame::StartUnshown() {
  if (shownOnce_ || startedUnshown_) return;
  startedUnshown_ = true;
  program_.BuildWorkingWindows();
  // As a first showing leaves them, then what the link shows.
  HideWindow(core::ChildWindow::System);
  HideWindow(core::ChildWindow::Parameter);
  program_.parameterWindow()->ClearBandLabels();
  program_.LocalLinkAction();
  program_.session()->CheckPorts();
}

void MainFrame::OnFirstShow() {
  if (startedUnshown_) {
    // The windows the link showed while the frame was hidden are centred in its real area.
    QTimer::singleShot(0, this, [this] {
      placed_.clear();
      for (const auto window : {core::ChildWindow::Link, core::ChildWindow::System, core::ChildWindow::Parameter})
        if (IsShown(window)) CenterOnce(SubWindowOf(window));
    });
    return;
  }
  // The link window shown by the port check below is placed once the frame has its final size.
  QTimer::singleShot(0, this, [this] {
    if (QMdiSubWindow* link = SubWindowOf(core::ChildWindow::Link)) {
      placed_.remove(link);
      CenterOnce(link);
    }
  });
  HideWindow(core::ChildWindow::System);
  HideWindow(core::ChildWindow::Parameter);
  // With the working windows built later, the port check, whose scan opens every port, waits
  // for the first paint too.
  startAfterPaint_ = program_.parameterWindow() == nullptr;
  if (!startAfterPaint_) {
    program_.LocalLinkAction();
    program_.session()->CheckPorts();
    program_.parameterWindow()->ClearBandLabels();
  }
  StartupMark("first show");
  switch (program_.ReadLanguageFile()) {
    case core::LanguageChoice::English: SwitchLanguage(englishItem); break;
    case core::LanguageChoice::Chinese: SwitchLanguage(chineseItem); break;
    case core::LanguageChoice::Unchanged: break;
  }
}

void MainFrame::SettleLateWindows(QMdiSubWindow* active) {
  if (active) childArea->setActiveSubWindow(active);
  if (!shownOnce_) return;  // the first showing does the rest
  HideWindow(core::ChildWindow::System);
  HideWindow(core::ChildWindow::Parameter);
  program_.parameterWindow()->ClearBandLabels();
  if (program_.EnglishMode()) TranslateWorkingWindows(true);
}

void MainFrame::OnDeviceMenuItem(QAction* sender) {
  if (sender == connectItem) {
    program_.LocalLinkAction();
    program_.session()->CheckPorts();
  }
  else if (sender == disconnectItem) program_.session()->Disconnect();
  else if (sender == quitItem) close();
}

void MainFrame::ShowController() {
  if (!program_.session()->ControlWindowAllowed()) return;
  program_.BuildWorkingWindows();
  program_.parameterWindow()->setEnabled(true);
  HideWindow(core::ChildWindow::System);
  ShowWindow(core::ChildWindow::Parameter);
}

void MainFrame::ShowAbout() {
  const QString text = QStringLiteral("   ") + program_.AppTitle() + QStringLiteral(" ") +
                       QStringLiteral(AEC_VERSION_TEXT) + QStringLiteral("   ");
  program_.dialogs().Message(this, text, QStringLiteral("about"), MessageKind::Information);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  const bool parameterShown = IsShown(core::ChildWindow::Parameter);
  const bool systemShown = IsShown(core::ChildWindow::System);
  HideWindow(core::ChildWindow::Parameter);
  HideWindow(core::ChildWindow::System);
  if (!program_.dialogs().AskYesNo(this, QStringLiteral("Close the software?"), QStringLiteral("Information"))) {
    // Staying: everything as it was before the question.
    if (systemShown) ShowWindow(core::ChildWindow::System);
    if (parameterShown) ShowWindow(core::ChildWindow::Parameter);
    event->ignore();
    return;
  }
  program_.settings()->SetFrame(saveGeometry(), isMaximized());
  program_.session()->Close();
  event->accept();
}

QString MainFrame::StatusPortText() const {
  const QString port = Q(program_.session()->PortName());
  const QString baud = QString::number(program_.session()->BaudRate());
  const QString text = Texts{"端口 %1，%2 波特", "Port %1, %2 baud"}.In(program_.EnglishMode()).arg(port, baud);
  return program_.ProcessorName().isEmpty() ? text : program_.ProcessorName() + QStringLiteral(": ") + text;
}

QString MainFrame::StatusLinkText() const {
  const SessionPresenter& link = *program_.presenter();
  const QString text =
      Q(core::LinkActivityText(link.Activity(), link.ActivityBlocks(), program_.EnglishMode(), link.ActivityTotal()));
  // After "Time out!" the port stays open but edits wait for the next connect.
  if (program_.session()->EditsHeld())
    return text + Texts{"（修改保留到下次连接）", " (edits kept until the next connect)"}.In(program_.EnglishMode());
  return text;
}

QString MainFrame::StatusResultText() const {
  return Q(core::TransferResultText(program_.presenter()->LastResult(), program_.EnglishMode()));
}

void MainFrame::RefreshStatusBar() {
  if (!portStatus_ || !program_.presenter()) return;
  if (program_.parameterWindow()) {
    if (auto* ports = qobject_cast<PortComboBox*>(program_.parameterWindow()->PortBox())) ports->SetEnglish(program_.EnglishMode());
  }
  portStatus_->setText(StatusPortText());
  linkStatus_->setText(StatusLinkText());
  resultStatus_->setText(StatusResultText());
  resultStatus_->setToolTip(resultStatus_->text());
  RefreshEditCommands();  // a transfer starting or ending decides what may be undone
}

QString MainFrame::SlotStatusText() const {
  const core::SessionHistory& history = program_.session()->history();
  const bool english = program_.EnglishMode();
  const QString live = Q(core::SessionHistory::SlotName(history.abSlots().Live()));
  const QString other = Q(core::SessionHistory::SlotName(history.abSlots().Live() ^ 1));
  if (!history.abSlots().Started())
    return Texts{"A/B：当前 %1，复制到 %2 开始比较", "A/B: %1 live, copy it to %2 to compare"}.In(english).arg(live,
                                                                                                               other);
  return Texts{"A/B：当前 %1，%2 已保存", "A/B: %1 live, %2 kept"}.In(english).arg(live, other);
}

void MainFrame::RefreshEditCommands() {
  if (!program_.session() || !slotStatus) return;
  const core::SessionHistory& history = program_.session()->history();
  const bool english = program_.EnglishMode();
  undoItem->setText(Q(history.UndoText(english)));
  redoItem->setText(Q(history.RedoText(english)));
  undoItem->setEnabled(history.CanUndo());
  redoItem->setEnabled(history.CanRedo());
  const int live = history.abSlots().Live();
  const QString from = Q(core::SessionHistory::SlotName(live));
  const QString to = Q(core::SessionHistory::SlotName(live ^ 1));
  switchSlotItem->setText(Texts{"切换到 %1", "Switch to %1"}.In(english).arg(to));
  copySlotItem->setText(Texts{"复制 %1 到 %2", "Copy %1 to %2"}.In(english).arg(from, to));
  const bool busy = history.Busy();
  switchSlotItem->setEnabled(history.CanSwitch());
  copySlotItem->setEnabled(!busy);
  slotAButton->setChecked(live == 0);
  slotBButton->setChecked(live == 1);
  slotAButton->setEnabled(history.CanSwitch() || live == 0);
  slotBButton->setEnabled(history.CanSwitch() || live == 1);
  copySlotButton->setText(from + QStringLiteral("→") + to);
  copySlotButton->setToolTip(copySlotItem->text());
  copySlotButton->setEnabled(!busy);
  slotStatus->setText(SlotStatusText());
  slotStatus->setMinimumWidth(slotStatus->sizeHint().width());  // the result gives way, not this
}

void MainFrame::CenterOnce(QMdiSubWindow* sub) {
  // Child windows open centred; after that a showing never moves them.
  if (placed_.contains(sub)) return;
  placed_.insert(sub);
  const QSize area = childArea->viewport()->size();
  sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
}

void MainFrame::ShowWindow(core::ChildWindow window) {
  if (window != core::ChildWindow::Link) program_.BuildWorkingWindows();
  if (QMdiSubWindow* sub = SubWindowOf(window)) {
    CenterOnce(sub);
    sub->show();
    sub->widget()->show();
    sub->raise();
  }
}

void MainFrame::HideWindow(core::ChildWindow window) {
  if (QMdiSubWindow* sub = SubWindowOf(window)) sub->hide();
}

}  // namespace ui

namespace ui {

void MainFrame::BuildPresetItems() {
  recentMenu = MakeMenu(controlMenu, "RecentPresetsMenu", QStringLiteral("最近的预设(&E)"), QStringLiteral("R&ecent presets"));
  controlMenu->addMenu(recentMenu);
  controlMenu->addSeparator();
  copyModeItem = MakeItem(controlMenu, "CopyModeItem", QStringLiteral("复制模式(&M)…"), QStringLiteral("Copy &mode…"));
  importEqItem = MakeItem(controlMenu, "ImportEqItem", QStringLiteral("导入均衡(&I)…"), QStringLiteral("&Import equaliser…"));
  exportEqItem = MakeItem(controlMenu, "ExportEqItem", QStringLiteral("导出均衡(&X)…"), QStringLiteral("E&xport equaliser…"));
  reportItem = MakeItem(controlMenu, "ReportItem", QStringLiteral("报告(&R)…"), QStringLiteral("&Report…"));
  // The commands live in the system window, built at its first use.
  const auto system = [this]() -> SystemWindow& {
    program_.BuildWorkingWindows();
    return *program_.systemWindow();
  };
  connect(copyModeItem, &QAction::triggered, this, [system] { system().ShowCopyDialog(); });
  connect(importEqItem, &QAction::triggered, this, [system] { system().ImportEq(); });
  connect(exportEqItem, &QAction::triggered, this, [system] { system().ExportEq(); });
  connect(reportItem, &QAction::triggered, this, [system] { system().WriteReport(); });
#ifdef AEC_HAVE_WEB_PANEL
  remotePanelItem = MakeItem(controlMenu, "RemotePanelItem", QStringLiteral("远程面板(&N)…"), QStringLiteral("Remote pa&nel…"));
  connect(remotePanelItem, &QAction::triggered, this,
          [this] { program_.remotePanel().ShowDialog(this, program_.EnglishMode()); });
#endif
  connect(recentMenu, &QMenu::aboutToShow, this, &MainFrame::RefreshRecentMenu);
  RefreshRecentMenu();
}

void MainFrame::RefreshRecentMenu() {
  recentMenu->clear();
  const QStringList paths = program_.settings()->RecentPresets();
  if (paths.isEmpty()) {
    recentMenu->addAction(NoRecentPresets.In(program_.EnglishMode()))->setEnabled(false);
    return;
  }
  for (int i = 0; i < paths.size(); ++i) {
    const QString path = paths[i];
    QAction* item = recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
    item->setObjectName(QStringLiteral("RecentPreset%1").arg(i + 1));
    item->setStatusTip(path);
    item->setData(path);
    connect(item, &QAction::triggered, this, [this, path] {
      program_.presenter()->LoadPresetFile(path);
      RefreshRecentMenu();
    });
  }
}

}  // namespace ui
