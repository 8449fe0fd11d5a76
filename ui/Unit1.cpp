// The frame window: menu, closing, the link's view of the windows, and the start-up actions.
#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLinearGradient>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>

#include "ui/Program.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

namespace ui {

namespace {
// Runs the main frame: it builds the menu, holds the child windows in an MDI area and carries out
// what the link control asks of the windows. Menu picks go to the link control, which answers
// through the message, progress, port list and show or hide methods here. Program creates the
// child windows after this frame and hands them to AddChild; from then on they are found through
// SubWindowOf. The start-up actions wait for the first showing, because they need the link control
// and all the child windows.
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

// Runs inside Program's constructor, before the link control and the child windows are created, so
// nothing here may use them.
TForm1::TForm1(Program& program) : program_(program) {
  setObjectName("Form1");
  setWindowTitle(program_.AppTitle);
  resize(1223, 740);

  RzSeparator1 = new QMdiArea(this);
  RzSeparator1->setObjectName("RzSeparator1");
  setCentralWidget(RzSeparator1);
  // The area's resize events arrive at its viewport, so the filter that repaints the background
  // sits there.
  RzSeparator1->viewport()->installEventFilter(this);
  PaintBackground();

  BuildMenu();
}

void TForm1::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
  Link1 = MakeMenu(MainMenu1, "Link1", QStringLiteral("设备"), QStringLiteral("Device"));
  Connect1 = MakeItem(Link1, "Connect1", QStringLiteral("连接"), QStringLiteral("Connect"));
  Disconnect1 = MakeItem(Link1, "Disconnect1", QStringLiteral("断开"), QStringLiteral("Disconnect"));
  Link1->addSeparator()->setObjectName("N1");
  N2 = MakeItem(Link1, "N2", QStringLiteral("设备.控制器"), QStringLiteral("Device.Control"));
  Link1->addSeparator()->setObjectName("N7");
  N3 = MakeItem(Link1, "N3", QStringLiteral("退出"), QStringLiteral("Quit"));
  Open1 = MakeMenu(MainMenu1, "Open1", QStringLiteral("控制"), QStringLiteral("Control"));
  N4 = MakeMenu(Open1, "N4", QStringLiteral("语言"), QStringLiteral("Language"));
  Open1->addMenu(N4);
  N5 = MakeItem(N4, "N5", QStringLiteral("中文"), QStringLiteral("中文"));
  English1 = MakeItem(N4, "English1", QStringLiteral("English"), QStringLiteral("English"));
  help1 = MakeMenu(MainMenu1, "help1", QStringLiteral("帮助"), QStringLiteral("Help"));
  aborat1 = MakeItem(help1, "aborat1", QStringLiteral("关于"), QStringLiteral("About"));
  // MakeMenu gives a menu its owner but no place; addMenu puts it on the bar, in this order.
  MainMenu1->addMenu(Link1);
  MainMenu1->addMenu(Open1);
  MainMenu1->addMenu(help1);

  // The item is captured by value, because the loop variable is gone by the time the action fires.
  for (QAction* item : {Connect1, Disconnect1, N3})
    connect(item, &QAction::triggered, this, [this, item] { Connect1Click(item); });
  connect(N2, &QAction::triggered, this, &TForm1::N2Click);
  connect(aborat1, &QAction::triggered, this, &TForm1::aborat1Click);
  connect(N5, &QAction::triggered, this, [this] { N5Click(N5); });
  connect(English1, &QAction::triggered, this, [this] { N5Click(English1); });
}

QMdiSubWindow* TForm1::AddChild(QWidget* window, bool closeBox) {
  Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeBox) flags |= Qt::WindowCloseButtonHint;
  QMdiSubWindow* sub = RzSeparator1->addSubWindow(window, flags);
  // Program keeps plain pointers to the child windows, and a sub window made by the area would
  // otherwise delete itself and its content on closing.
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->setOption(QMdiSubWindow::RubberBandResize, false);
  sub->setFixedSize(sub->sizeHint());
  sub->installEventFilter(this);
  sub->show();
  return sub;
}

void TForm1::PaintBackground() {
  // The gradient spans the whole area; it is rebuilt when the area changes size, because the
  // area paints damaged parts one by one and a relative gradient would restart in each.
  const int height = std::max(1, RzSeparator1->viewport()->height());
  QLinearGradient gradient(0, 0, 0, height);
  gradient.setColorAt(0, QColor(128, 128, 128));
  gradient.setColorAt(1, palette().color(QPalette::Dark));
  RzSeparator1->setBackground(gradient);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RzSeparator1->viewport() && event->type() == QEvent::Resize) PaintBackground();
  // A child window's close request only hides it; the system window's also re-enables the
  // parameter window.
  if (event->type() == QEvent::Close) {
    // Returning true keeps the close from the sub window itself. The frame's own close does not
    // come this way; it reaches closeEvent.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
      event->ignore();
      sub->hide();
      if (sub == SubWindowOf(core::ChildWindow::System)) program_.form2->setEnabled(true);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// The area wraps each added widget in a sub window, which becomes its parent. A widget without
// such a parent gives null, and callers must check for it.
QMdiSubWindow* TForm1::SubWindowOf(core::ChildWindow window) const {
  QWidget* w = nullptr;
  switch (window) {
    case core::ChildWindow::Parameter: w = program_.form2; break;
    case core::ChildWindow::System: w = program_.form3; break;
    case core::ChildWindow::Link: w = program_.form4; break;
  }
  return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

bool TForm1::IsShown(core::ChildWindow window) const {
  const QMdiSubWindow* sub = SubWindowOf(window);
  // Tests the sub window's own hidden state, so it still counts as shown while the frame around it
  // is not visible.
  return sub && !sub->isHidden();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt sends a show event at every showing, but the port check and the language choice must run
  // once.
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void TForm1::FormShow() {
  // The link window shown by the port check below is placed once the frame has its final size.
  QTimer::singleShot(0, this, [this] {
    if (QMdiSubWindow* link = SubWindowOf(core::ChildWindow::Link)) {
      placed_.remove(link);
      CenterOnce(link);
    }
  });
  // AddChild has shown every child window; hiding these two leaves the link window in view for the
  // port check.
  HideWindow(core::ChildWindow::System);
  HideWindow(core::ChildWindow::Parameter);
  program_.linkControl->Button1Click();
  program_.form2->ClearBandLabels();
  switch (program_.ReadLanguageFile()) {
    case core::LanguageChoice::English: N5Click(English1); break;
    case core::LanguageChoice::Chinese: N5Click(N5); break;
    case core::LanguageChoice::Unchanged: break;
  }
}

void TForm1::Connect1Click(QAction* sender) {
  // N3 uses close() so that quitting passes through the question and the closing notice in
  // closeEvent.
  if (sender == Connect1) program_.linkControl->Button1Click();
  else if (sender == Disconnect1) program_.linkControl->Disconnect1Click();
  else if (sender == N3) close();
}

void TForm1::N2Click() {
  if (!program_.linkControl->ControlWindowAllowed) return;
  // Hiding the system window directly sends no close event, so the event filter does not enable
  // the parameter window; it is done here.
  program_.form2->setEnabled(true);
  HideWindow(core::ChildWindow::System);
  ShowWindow(core::ChildWindow::Parameter);
}

void TForm1::aborat1Click() {
  const QString text = QStringLiteral("   ") + program_.AppTitle + QStringLiteral(" ") +
                       QStringLiteral(AEC_VERSION_TEXT) + QStringLiteral("   ");
  program_.dialogs.Message(this, text, QStringLiteral("about"), MessageKind::Information);
}

void TForm1::closeEvent(QCloseEvent* event) {
  HideWindow(core::ChildWindow::Parameter);
  HideWindow(core::ChildWindow::System);
  if (!program_.dialogs.AskYesNo(this, QStringLiteral("Close the software?"), QStringLiteral("Information"))) {
    event->ignore();
    return;
  }
  // Sent only after a Yes, while the link control still exists to send it.
  program_.linkControl->ClosingNotice();
  event->accept();
}

// --- the link's view -------------------------------------------------------------------

void TForm1::ShowMessage(core::MessageOwner owner, const std::string& text, const std::string& title) {
  // The icon hangs on the exact title "Error"; any other title gets the information icon.
  QWidget* parent = owner == core::MessageOwner::LinkWindow ? static_cast<QWidget*>(program_.form4) : this;
  program_.dialogs.Message(parent, Q(text), Q(title), title == "Error" ? MessageKind::Error : MessageKind::Information);
}

// Built from AppTitle each time, so a new status replaces the last one. No space is put between
// them.
void TForm1::SetCaptionStatus(const std::string& status) { setWindowTitle(program_.AppTitle + Q(status)); }

void TForm1::CenterOnce(QMdiSubWindow* sub) {
  // Child windows open centred; after that a showing never moves them.
  if (placed_.contains(sub)) return;
  placed_.insert(sub);
  const QSize area = RzSeparator1->viewport()->size();
  // A 500 wide window in a 1200 wide area lands at 350. One 140 high in an area 100 high would
  // land at -20; the limit of 0 keeps its title bar in reach.
  sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
}

void TForm1::ShowWindow(core::ChildWindow window) {
  if (QMdiSubWindow* sub = SubWindowOf(window)) {
    CenterOnce(sub);
    sub->show();
    // The inner widget has a hidden state of its own, which showing the frame around it does not
    // clear.
    sub->widget()->show();
    sub->raise();
  }
}

void TForm1::HideWindow(core::ChildWindow window) {
  if (QMdiSubWindow* sub = SubWindowOf(window)) sub->hide();
}

void TForm1::SetProgressText(const std::string& text) { program_.form4->Label2->setText(Q(text)); }
void TForm1::SetProgress(int percent) { program_.form4->RzProgressBar1->setValue(percent); }

std::string TForm1::PortText() const { return program_.PortBox()->currentText().toStdString(); }
std::string TForm1::BaudText() const { return program_.BaudBox()->currentText().toStdString(); }

void TForm1::SetPortItems(const std::vector<std::string>& names) {
  QComboBox* box = program_.PortBox();
  box->clear();
  for (const auto& n : names) box->addItem(Q(n));
}

void TForm1::SelectPort(int index) {
  QComboBox* box = program_.PortBox();
  // An index outside the list leaves the selection alone; passed on, -1 would clear it.
  if (index >= 0 && index < box->count()) box->setCurrentIndex(index);
}

// The ports given in the options come first and keep their order; system ports follow unless
// already named. With B given and A and B on the system, the result is B, A.
std::vector<std::string> TForm1::PortCandidates() {
  std::vector<std::string> names = program_.options.firstPorts;
  if (program_.options.systemPorts) {
    for (const auto& n : program_.options.systemPorts())
      if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  return names;
}

void TForm1::ReportBadBaud(const std::string& text, int keptRate) {
  // QtDialogs shows a Notify box without waiting for an answer, so the caller goes on while it is
  // open.
  program_.dialogs.Notify(this,
                          QStringLiteral("\"%1\" is not a baud rate; the port keeps %2 baud.").arg(Q(text)).arg(keptRate),
                          QStringLiteral("Information"));
}

void TForm1::Pause(int ms) { program_.dialogs.Pause(ms); }

}  // namespace ui
