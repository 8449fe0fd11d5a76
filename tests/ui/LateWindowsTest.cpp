// The parameter and system windows built, and the port check started, after the frame's first
// paint: then they are what doing both at the first showing gives, and a use of the windows
// before that builds them on the spot.
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>

#include "ProgramFixture.h"
#include "ui/widgets/PortComboBox.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SystemWindow.h"

namespace {

using core::ChildWindow;

// Every window's children in creation order: class, name, texts, hint, accessible name, geometry
// and state, and which child window is active.
QStringList Snapshot(ui::Program& p) {
  QStringList lines;
  for (QWidget* window : {static_cast<QWidget*>(p.mainFrame()), static_cast<QWidget*>(p.parameterWindow()),
                          static_cast<QWidget*>(p.systemWindow()), static_cast<QWidget*>(p.linkWindow())}) {
    lines << window->objectName() + QLatin1Char(':') + window->windowTitle();
    if (QWidget* sub = window->parentWidget())
      lines << QStringLiteral("sub %1 %2").arg(sub->windowTitle()).arg(sub->isVisible());
    // The frame's own controls are its menu; the child windows come one by one.
    QObject* root = window == p.mainFrame() ? static_cast<QObject*>(p.mainFrame()->menuBar()) : window;
    for (QObject* o : root->findChildren<QObject*>()) {
      QString t = QString(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName() + QLatin1Char('|') +
                  o->property("hint").toString() + QLatin1Char('|');
      if (auto* l = qobject_cast<QLabel*>(o)) t += l->text();
      else if (auto* b = qobject_cast<QAbstractButton*>(o)) t += b->text();
      else if (auto* e = qobject_cast<QLineEdit*>(o)) t += e->text();
      else if (auto* m = qobject_cast<QMenu*>(o)) t += m->title();
      else if (auto* a = qobject_cast<QAction*>(o)) t += a->text();
      if (auto* tabs = qobject_cast<QTabWidget*>(o))
        for (int i = 0; i < tabs->count(); ++i) t += tabs->tabText(i) + QLatin1Char(',');
      if (auto* w = qobject_cast<QWidget*>(o))
        t += QStringLiteral("|%1|%2,%3 %4x%5 %6%7")
                 .arg(w->accessibleName())
                 .arg(w->x())
                 .arg(w->y())
                 .arg(w->width())
                 .arg(w->height())
                 .arg(w->isVisibleTo(window))
                 .arg(w->isEnabled());
      lines << t;
    }
  }
  QMdiSubWindow* active = p.mainFrame()->childArea->activeSubWindow();
  lines << QStringLiteral("active ") + (active && active->widget() ? active->widget()->objectName() : QString());
  return lines;
}

// The lines where two snapshots differ, for the failure message; empty when they agree.
std::string Differences(const QStringList& a, const QStringList& b) {
  std::string text;
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const QString x = i < a.size() ? a[i] : QStringLiteral("<none>"),
                  y = i < b.size() ? b[i] : QStringLiteral("<none>");
    if (x != y) text += "\n  " + x.toStdString() + "\n  " + y.toStdString();
  }
  return text;
}

using Clock = std::chrono::steady_clock;

// A fake port that notes when it was opened and written, whether the working windows were
// there at each opening, and refuses the ports named in `denied`.
class TimedPort : public testing_support::FakeSerialPort {
 public:
  core::OpenResult OpenPort() override {
    if (std::find(denied.begin(), denied.end(), CommName()) != denied.end())
      return core::OpenResult::Failure(CommName() + ": permission denied", core::OpenFailure::PermissionDenied);
    const core::OpenResult result = FakeSerialPort::OpenPort();
    if (result) {
      openedAt = Clock::now();
      openedWithWindows = openedWithWindows || (windowsBuilt && windowsBuilt());
    }
    return result;
  }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
    if (written.empty() && IsOpen()) firstWriteAfterOpen = Clock::now() - openedAt;
    return FakeSerialPort::WriteBytes(bytes, count);
  }
  std::vector<std::string> denied;
  std::function<bool()> windowsBuilt;
  bool openedWithWindows = false;
  Clock::time_point openedAt;
  Clock::duration firstWriteAfterOpen{};
};

class LateWindowsTest : public testing_support::ProgramFixture {
 protected:
  ui::ProgramOptions Options(bool later) { return ProgramFixture::Options({"COM1", "COM3"}, later); }
  void WriteLanguage(const QByteArray& contents) {
    QFile f(QDir(ProgramFolder()).filePath("mod.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
  }
  // Until the area has painted and the windows are built.
  bool WaitForLateWindows() {
    return QTest::qWaitFor([this] { return program->parameterWindow() != nullptr; }, 5000);
  }
};

TEST_F(LateWindowsTest, BuiltAfterTheFirstPaintTheyAreWhatBuildingThemAtOnceGives) {
  for (const char* language : {"", "E\r\n", "C\r\n"}) {
    SCOPED_TRACE(std::string("language file \"") + language + "\"");
    QDir(ProgramFolder()).removeRecursively();
    QDir().mkpath(ProgramFolder());
    if (*language) WriteLanguage(language);

    port.written.clear();
    StartWith(Options(false));
    QTest::qWait(20);  // the placing of the link window after the first showing
    const QStringList atOnce = Snapshot(*program);
    const auto writtenAtOnce = port.written;  // the port check's first request
    program.reset();
    port.written.clear();

    StartWith(Options(true));
    EXPECT_EQ(program->parameterWindow(), nullptr) << "built before the first paint";
    EXPECT_EQ(program->systemWindow(), nullptr);
    ASSERT_TRUE(WaitForLateWindows());
    QTest::qWait(20);
    EXPECT_EQ(Differences(atOnce, Snapshot(*program)), "");
    EXPECT_FALSE(writtenAtOnce.empty());
    EXPECT_EQ(port.written, writtenAtOnce) << "the port check, started after the paint";
    EXPECT_FALSE(frame().IsShown(ChildWindow::Parameter));
    EXPECT_FALSE(frame().IsShown(ChildWindow::System));
    EXPECT_TRUE(frame().IsShown(ChildWindow::Link));
    program.reset();
  }
}

// The port check starts right after the first paint: its port opens before the working windows
// are built, they are built while it has its wait, and its request comes after the whole wait.
TEST_F(LateWindowsTest, ThePortCheckOpensItsPortBeforeTheWindowsAreBuiltAndWaitsItsWholeWait) {
  TimedPort timed;
  ui::ProgramOptions options = Options(true);
  options.inlineLinkWaits = false;  // the program's own one-shot timer, as in the program
  auto started = std::make_unique<ui::Program>(timed, dialogs, options);
  timed.windowsBuilt = [&] { return started->parameterWindow() != nullptr; };
  started->mainFrame()->show();
  EXPECT_EQ(timed.openCount, 0) << "a port opened before the first paint";
  ASSERT_TRUE(QTest::qWaitFor([&] { return started->parameterWindow() != nullptr; }, 5000));
  EXPECT_TRUE(timed.IsOpen()) << "the port check's port";
  EXPECT_FALSE(timed.openedWithWindows) << "the working windows were built before the port opened";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !timed.written.empty(); }, 5000));
  EXPECT_EQ(timed.written.front(), (testing_support::FakeSerialPort::Bytes{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x01, 0xA0}));
  EXPECT_GE(timed.firstWriteAfterOpen, std::chrono::milliseconds(100)) << "the request before the whole wait";
  EXPECT_EQ(started->PortBox()->currentText(), "COM1");
  started.reset();
}

// The port list of a check that ran before the windows were built reaches the port box as it
// would have had the box been there: the names, the one chosen, the reasons of a refused port.
TEST_F(LateWindowsTest, ThePortListOfACheckBeforeTheBuildReachesThePortBox) {
  struct Shown {
    QStringList names;
    QString current, problem;
  };
  const auto startAndRead = [&](bool later) {
    TimedPort timed;
    timed.denied = {"COM3"};
    auto started = std::make_unique<ui::Program>(timed, dialogs, Options(later));
    started->mainFrame()->show();
    EXPECT_EQ(started->parameterWindow() == nullptr, later);
    EXPECT_TRUE(QTest::qWaitFor([&] { return started->parameterWindow() != nullptr; }, 5000));
    auto* box = qobject_cast<ui::PortComboBox*>(started->PortBox());
    Shown shown;
    for (int i = 0; box && i < box->count(); ++i) shown.names << box->itemText(i);
    if (box) shown.current = box->currentText(), shown.problem = box->Problem(1);
    started.reset();
    return shown;
  };
  const Shown atOnce = startAndRead(false);
  const Shown late = startAndRead(true);
  EXPECT_EQ(atOnce.names, (QStringList{"COM1", "COM3"}));
  EXPECT_EQ(late.names, atOnce.names);
  EXPECT_EQ(late.current, "COM1");
  EXPECT_EQ(late.current, atOnce.current);
  EXPECT_FALSE(atOnce.problem.isEmpty());
  EXPECT_EQ(late.problem, atOnce.problem);
}

// Uses that come before the first paint, each on a fresh program.
TEST_F(LateWindowsTest, AUseBeforeTheFirstPaintBuildsThemAtOnce) {
  struct Case {
    const char* name;
    std::function<void(ui::Program&)> use;
    bool parameterShown;
  };
  const Case cases[] = {
      {"port list", [](ui::Program& p) { p.PortBox()->addItem("COM9"); }, false},
      {"baud list", [](ui::Program& p) { p.BaudBox()->setCurrentIndex(0); }, false},
      {"a delivery",
       [this](ui::Program&) {
         port.Deliver({0xFC, 0xA1, 0x00, 0x02, 0x00, 0x01, 0xA0});
       },
       false},
      {"showing the parameter window", [](ui::Program& p) { p.mainFrame()->ShowWindow(ChildWindow::Parameter); }, true},
      {"showing the system window", [](ui::Program& p) { p.mainFrame()->ShowWindow(ChildWindow::System); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(Options(true));  // shown, not yet painted: no event has been processed
    ASSERT_EQ(program->parameterWindow(), nullptr);
    c.use(*program);
    ASSERT_NE(program->parameterWindow(), nullptr);
    ASSERT_NE(program->systemWindow(), nullptr);
    EXPECT_EQ(frame().IsShown(ChildWindow::Parameter), c.parameterShown);
    EXPECT_TRUE(frame().IsShown(ChildWindow::Link));
    QTest::qWait(20);  // the paint finds them built and builds nothing more
    EXPECT_EQ(frame().IsShown(ChildWindow::Parameter), c.parameterShown);
    EXPECT_EQ(program->parameterWindow()->PortBox(), program->PortBox());
    program.reset();
  }
}

}  // namespace
