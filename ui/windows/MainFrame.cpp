// The frame window: menu, closing, the link's view of the windows, and the start-up actions.
#include "ui/windows/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLinearGradient>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "ui/windows/LinkWindow.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"
#include "ui/windows/SystemWindow.h"

// The icon lives in the window library's resources; a static library registers them only
// when asked to.
static void RegisterIconResources() { Q_INIT_RESOURCE(icons); }

namespace ui {

namespace {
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

MainFrame::MainFrame(Program& program) : program_(program) {
  setObjectName("Form1");
  setWindowTitle(program_.AppTitle);
  resize(1223, 740);

  childArea = new QMdiArea(this);
  childArea->setObjectName("RzSeparator1");
  setCentralWidget(childArea);
  childArea->viewport()->installEventFilter(this);
  // On a screen smaller than the parameter window, the area scrolls, and follows the focus.
  childArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  childArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ScrollIntoView(now); });
  PaintBackground();
  setWindowIcon(ProgramIcon());

  BuildMenu();

  // Where things stand, always in view: the port, the link, how the last transfer ended.
  portStatus_ = new QLabel(this);
  portStatus_->setObjectName("PortStatus");
  linkStatus_ = new QLabel(this);
  linkStatus_->setObjectName("LinkStatus");
  resultStatus_ = new QLabel(this);
  resultStatus_->setObjectName("ResultStatus");
  statusBar()->addWidget(portStatus_);
  statusBar()->addWidget(linkStatus_);
  statusBar()->addWidget(resultStatus_, 1);
  RefreshStatusBar();
}

QIcon MainFrame::ProgramIcon() {
  static const QIcon icon = [] {
    RegisterIconResources();
    return QIcon(QStringLiteral(":/icons/audio-effect-controller.svg"));
  }();
  return icon;
}

void MainFrame::BuildMenu() {
  mainMenu = menuBar();
  mainMenu->setObjectName("MainMenu1");
  deviceMenu = MakeMenu(mainMenu, "Link1", QStringLiteral("设备"), QStringLiteral("Device"));
  connectItem = MakeItem(deviceMenu, "Connect1", QStringLiteral("连接"), QStringLiteral("Connect"));
  disconnectItem = MakeItem(deviceMenu, "Disconnect1", QStringLiteral("断开"), QStringLiteral("Disconnect"));
  deviceMenu->addSeparator()->setObjectName("N1");
  controllerItem = MakeItem(deviceMenu, "N2", QStringLiteral("设备.控制器"), QStringLiteral("Device.Control"));
  deviceMenu->addSeparator()->setObjectName("N7");
  quitItem = MakeItem(deviceMenu, "N3", QStringLiteral("退出"), QStringLiteral("Quit"));
  controlMenu = MakeMenu(mainMenu, "Open1", QStringLiteral("控制"), QStringLiteral("Control"));
  languageMenu = MakeMenu(controlMenu, "N4", QStringLiteral("语言"), QStringLiteral("Language"));
  controlMenu->addMenu(languageMenu);
  chineseItem = MakeItem(languageMenu, "N5", QStringLiteral("中文"), QStringLiteral("中文"));
  englishItem = MakeItem(languageMenu, "English1", QStringLiteral("English"), QStringLiteral("English"));
  helpMenu = MakeMenu(mainMenu, "help1", QStringLiteral("帮助"), QStringLiteral("Help"));
  aboutItem = MakeItem(helpMenu, "aborat1", QStringLiteral("关于"), QStringLiteral("About"));
  controlMenu->addSeparator();
  loadPresetItem = MakeItem(controlMenu, "LoadPresetItem", QStringLiteral("导入预设…"), QStringLiteral("Load preset…"));
  savePresetItem = MakeItem(controlMenu, "SavePresetItem", QStringLiteral("保存预设…"), QStringLiteral("Save preset…"));
  loadPresetItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  savePresetItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  aboutItem->setShortcut(QKeySequence(Qt::Key_F1));
  mainMenu->addMenu(deviceMenu);
  mainMenu->addMenu(controlMenu);
  mainMenu->addMenu(helpMenu);

  for (QAction* item : {connectItem, disconnectItem, quitItem})
    connect(item, &QAction::triggered, this, [this, item] { OnDeviceMenuItem(item); });
  connect(controllerItem, &QAction::triggered, this, &MainFrame::ShowController);
  connect(aboutItem, &QAction::triggered, this, &MainFrame::ShowAbout);
  connect(loadPresetItem, &QAction::triggered, this, [this] { program_.systemWindow->LoadPreset(); });
  connect(savePresetItem, &QAction::triggered, this, [this] { program_.systemWindow->SavePreset(); });
  connect(chineseItem, &QAction::triggered, this, [this] { SwitchLanguage(chineseItem); });
  connect(englishItem, &QAction::triggered, this, [this] { SwitchLanguage(englishItem); });
}

QMdiSubWindow* MainFrame::AddChild(QWidget* window, bool closeBox) {
  Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeBox) flags |= Qt::WindowCloseButtonHint;
  QMdiSubWindow* sub = childArea->addSubWindow(window, flags);
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->setOption(QMdiSubWindow::RubberBandResize, false);
  sub->setFixedSize(sub->sizeHint());
  sub->installEventFilter(this);
  sub->setWindowIcon(ProgramIcon());
  sub->show();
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
  // A child window's close request only hides it; the system window's also re-enables the
  // parameter window.
  if (event->type() == QEvent::Close) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
      event->ignore();
      sub->hide();
      if (sub == SubWindowOf(core::ChildWindow::System)) program_.parameterWindow->setEnabled(true);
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
    case core::ChildWindow::Parameter: w = program_.parameterWindow; break;
    case core::ChildWindow::System: w = program_.systemWindow; break;
    case core::ChildWindow::Link: w = program_.linkWindow; break;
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

void MainFrame::OnFirstShow() {
  // The link window shown by the port check below is placed once the frame has its final size.
  QTimer::singleShot(0, this, [this] {
    if (QMdiSubWindow* link = SubWindowOf(core::ChildWindow::Link)) {
      placed_.remove(link);
      CenterOnce(link);
    }
  });
  HideWindow(core::ChildWindow::System);
  HideWindow(core::ChildWindow::Parameter);
  program_.linkControl->StartPortCheck();
  program_.parameterWindow->ClearBandLabels();
  switch (program_.ReadLanguageFile()) {
    case core::LanguageChoice::English: SwitchLanguage(englishItem); break;
    case core::LanguageChoice::Chinese: SwitchLanguage(chineseItem); break;
    case core::LanguageChoice::Unchanged: break;
  }
}

void MainFrame::OnDeviceMenuItem(QAction* sender) {
  if (sender == connectItem) program_.linkControl->StartPortCheck();
  else if (sender == disconnectItem) program_.linkControl->DisconnectFromMenu();
  else if (sender == quitItem) close();
}

void MainFrame::ShowController() {
  if (!program_.linkControl->ControlWindowAllowed) return;
  program_.parameterWindow->setEnabled(true);
  HideWindow(core::ChildWindow::System);
  ShowWindow(core::ChildWindow::Parameter);
}

void MainFrame::ShowAbout() {
  const QString text = QStringLiteral("   ") + program_.AppTitle + QStringLiteral(" ") +
                       QStringLiteral(AEC_VERSION_TEXT) + QStringLiteral("   ");
  program_.dialogs.Message(this, text, QStringLiteral("about"), MessageKind::Information);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  const bool parameterShown = IsShown(core::ChildWindow::Parameter);
  const bool systemShown = IsShown(core::ChildWindow::System);
  HideWindow(core::ChildWindow::Parameter);
  HideWindow(core::ChildWindow::System);
  if (!program_.dialogs.AskYesNo(this, QStringLiteral("Close the software?"), QStringLiteral("Information"))) {
    // Staying: everything as it was before the question.
    if (systemShown) ShowWindow(core::ChildWindow::System);
    if (parameterShown) ShowWindow(core::ChildWindow::Parameter);
    event->ignore();
    return;
  }
  program_.settings->SetFrame(saveGeometry(), isMaximized());
  program_.linkControl->ClosingNotice();
  event->accept();
}

// --- the link's view -------------------------------------------------------------------

void MainFrame::ShowMessage(core::MessageOwner owner, const std::string& text, const std::string& title) {
  QWidget* parent = owner == core::MessageOwner::LinkWindow ? static_cast<QWidget*>(program_.linkWindow) : this;
  program_.dialogs.Message(parent, Q(text), Q(title), title == "Error" ? MessageKind::Error : MessageKind::Information);
}

void MainFrame::SetCaptionStatus(const std::string& status) {
  captionStatus_ = status;
  setWindowTitle(program_.AppTitle + Q(status));
}

void MainFrame::ShowLinkActivity(core::LinkActivity activity, int blocks) {
  activity_ = activity;
  activityBlocks_ = blocks;
  RefreshStatusBar();
}

void MainFrame::ShowTransferResult(const core::TransferResult& result) {
  lastResult_ = result;
  // The port and rate that reached the processor are the ones to try first next time.
  const auto& transient = program_.options.transientPorts;
  if (result.outcome == core::TransferOutcome::DownloadDone &&
      std::find(transient.begin(), transient.end(), result.port) == transient.end())
    program_.settings->SetLink(Q(result.port), program_.serialPort.BaudRate());
  RefreshStatusBar();
}

QString MainFrame::StatusPortText() const {
  const QString port = Q(program_.serialPort.CommName());
  const QString baud = QString::number(program_.serialPort.BaudRate());
  return program_.EnglishMode ? QStringLiteral("Port %1, %2 baud").arg(port, baud)
                              : QStringLiteral("端口 %1，%2 波特").arg(port, baud);
}

QString MainFrame::StatusLinkText() const { return Q(core::LinkActivityText(activity_, activityBlocks_, program_.EnglishMode)); }

QString MainFrame::StatusResultText() const { return Q(core::TransferResultText(lastResult_, program_.EnglishMode)); }

void MainFrame::RefreshStatusBar() {
  if (!portStatus_) return;
  portStatus_->setText(StatusPortText());
  linkStatus_->setText(StatusLinkText());
  resultStatus_->setText(StatusResultText());
}

void MainFrame::CenterOnce(QMdiSubWindow* sub) {
  // Child windows open centred; after that a showing never moves them.
  if (placed_.contains(sub)) return;
  placed_.insert(sub);
  const QSize area = childArea->viewport()->size();
  sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
}

void MainFrame::ShowWindow(core::ChildWindow window) {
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

void MainFrame::SetProgressText(const std::string& text) {
  program_.linkWindow->progressLabel->setText(Q(text));
  RefreshStatusBar();  // the port check moves from port to port
}
void MainFrame::SetProgress(int percent) { program_.linkWindow->progressBar->setValue(percent); }

std::string MainFrame::PortText() const { return program_.PortBox()->currentText().toStdString(); }
std::string MainFrame::BaudText() const { return program_.BaudBox()->currentText().toStdString(); }

void MainFrame::SetPortItems(const std::vector<std::string>& names) {
  QComboBox* box = program_.PortBox();
  box->clear();
  for (const auto& n : names) box->addItem(Q(n));
}

void MainFrame::SelectPort(int index) {
  QComboBox* box = program_.PortBox();
  if (index >= 0 && index < box->count()) box->setCurrentIndex(index);
}

std::vector<std::string> MainFrame::PortCandidates() {
  std::vector<std::string> names = program_.options.firstPorts;
  if (program_.options.systemPorts) {
    for (const auto& n : program_.options.systemPorts())
      if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  return names;
}

void MainFrame::ReportBadBaud(const std::string& text, int keptRate) {
  program_.dialogs.Notify(
      this, QStringLiteral("\"%1\" is not a baud rate; the port keeps %2 baud.").arg(Q(text)).arg(keptRate),
      QStringLiteral("Information"));
}

void MainFrame::Pause(int ms) { program_.dialogs.Pause(ms); }

bool MainFrame::EnglishTexts() const { return program_.EnglishMode; }

}  // namespace ui
