// The frame window: menu, closing, the link's view of the windows, and the start-up actions.
#include "ui/windows/MainFrame.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLinearGradient>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>

#include "ui/windows/LinkWindow.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"
#include "ui/windows/SystemWindow.h"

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
  PaintBackground();

  BuildMenu();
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
  mainMenu->addMenu(deviceMenu);
  mainMenu->addMenu(controlMenu);
  mainMenu->addMenu(helpMenu);

  for (QAction* item : {connectItem, disconnectItem, quitItem})
    connect(item, &QAction::triggered, this, [this, item] { OnDeviceMenuItem(item); });
  connect(controllerItem, &QAction::triggered, this, &MainFrame::ShowController);
  connect(aboutItem, &QAction::triggered, this, &MainFrame::ShowAbout);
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
  if (watched == childArea->viewport() && event->type() == QEvent::Paint && buildAfterPaint_) {
    buildAfterPaint_ = false;
    QTimer::singleShot(0, this, [this] { program_.BuildWorkingWindows(); });  // after this paint
  }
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
  if (program_.parameterWindow) program_.parameterWindow->ClearBandLabels();
  switch (program_.ReadLanguageFile()) {
    case core::LanguageChoice::English: SwitchLanguage(englishItem); break;
    case core::LanguageChoice::Chinese: SwitchLanguage(chineseItem); break;
    case core::LanguageChoice::Unchanged: break;
  }
  buildAfterPaint_ = program_.parameterWindow == nullptr;
}

void MainFrame::SettleLateWindows(QMdiSubWindow* active) {
  if (active) childArea->setActiveSubWindow(active);
  if (!shownOnce_) return;  // the first showing does the rest
  HideWindow(core::ChildWindow::System);
  HideWindow(core::ChildWindow::Parameter);
  program_.parameterWindow->ClearBandLabels();
  if (program_.EnglishMode) TranslateWorkingWindows(true);
}

void MainFrame::OnDeviceMenuItem(QAction* sender) {
  if (sender == connectItem) program_.linkControl->StartPortCheck();
  else if (sender == disconnectItem) program_.linkControl->DisconnectFromMenu();
  else if (sender == quitItem) close();
}

void MainFrame::ShowController() {
  if (!program_.linkControl->ControlWindowAllowed) return;
  program_.BuildWorkingWindows();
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
  HideWindow(core::ChildWindow::Parameter);
  HideWindow(core::ChildWindow::System);
  if (!program_.dialogs.AskYesNo(this, QStringLiteral("Close the software?"), QStringLiteral("Information"))) {
    event->ignore();
    return;
  }
  program_.linkControl->ClosingNotice();
  event->accept();
}

// --- the link's view -------------------------------------------------------------------

void MainFrame::ShowMessage(core::MessageOwner owner, const std::string& text, const std::string& title) {
  QWidget* parent = owner == core::MessageOwner::LinkWindow ? static_cast<QWidget*>(program_.linkWindow) : this;
  program_.dialogs.Message(parent, Q(text), Q(title), title == "Error" ? MessageKind::Error : MessageKind::Information);
}

void MainFrame::SetCaptionStatus(const std::string& status) { setWindowTitle(program_.AppTitle + Q(status)); }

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

void MainFrame::SetProgressText(const std::string& text) { program_.linkWindow->progressLabel->setText(Q(text)); }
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

}  // namespace ui
