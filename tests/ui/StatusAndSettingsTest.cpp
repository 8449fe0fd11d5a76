// The frame's status bar against the link statuses, the remembered choices in their settings
// file, the port list with the reasons beside its ports, the shortcuts and the icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

#include "ProgramFixture.h"
#include "ProgramInternals.h"
#include "core/LinkControl.h"
#include "ui/platform/Settings.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using core::ChildWindow;

// Runs whole programs against a fake serial port and scripted dialogs, and compares what the user
// sees with what was fed in. The status tests push link statuses straight into the link control
// through Inside and read the labels and the caption back. The settings tests write a settings
// file, drop the object or program that wrote it, and read the values through a new one; what a
// program is to remember must be in the file before that program is built. The port tests use a
// port that fails by name and step the port check by hand instead of waiting for its timer. The
// last test follows Qt's own texts through the life of the dialogs object.
class StatusBarTest : public testing_support::ProgramFixture {
 protected:
  // Finds the label by its Qt object name, so the names the tests pass must match those set in the
  // frame.
  QString Status(const char* name) { return frame().findChild<QLabel*>(name)->text(); }
};

// The rows run in sequence on one program, so each starts from the state the row before it left.
// The second StatusDownloadDone is there to bring the link back on-line, so that StatusOffline has
// something to change.
TEST_F(StatusBarTest, FollowsEveryLinkStatusInBothLanguagesWithTheCaption) {
  const struct {
    int code;
    const char *zh, *en;  // the link state shown
    const char* caption;  // the status the caption ends with
  } cases[] = {
      {core::StatusPortCheck, "正在检查端口", "checking ports", "[Off-line]"},
      {core::StatusDownloadStarted, "正在读取 0/21", "reading 0/21", "[Off-line]"},
      {core::StatusDownloadDone, "在线", "on-line", "[On-line]"},
      {core::StatusUploadStarted, "正在写入 0/21", "writing 0/21", "[On-line]"},
      {core::StatusUploadDone, "在线", "on-line", "[On-line]"},
      // The port stays open, but edits are kept until the next connect.
      {core::StatusUploadTimeout, "离线（修改保留到下次连接）", "off-line (edits kept until the next connect)", "[Off-line]"},
      {core::StatusNoDevice, "离线", "off-line", "[Off-line]"},
      {core::StatusDownloadFailed, "离线", "off-line", "[Off-line]"},
      {core::StatusDownloadDone, "在线", "on-line", "[On-line]"},
      {core::StatusOffline, "离线", "off-line", "[Off-line]"},
  };
  Start();
  // Chinese comes first because the program starts in it; the switch is made only on the second
  // pass, and the whole table then runs again in English.
  for (const bool english : {false, true}) {
    if (english) frame().SwitchLanguage(frame().englishItem);
    const QString title = english ? "Audio Effect Controller" : QStringLiteral("数字音频效果控制器");
    for (const auto& c : cases) {
      Inside(*program).linkControl()->ShowLinkStatus(c.code);
      EXPECT_EQ(Status("LinkStatus"), QString::fromUtf8(english ? c.en : c.zh)) << "status " << c.code;
      // The status follows the title without a space, as in "Audio Effect Controller[On-line]".
      EXPECT_EQ(frame().windowTitle(), title + c.caption) << "status " << c.code;
    }
    // Checked after the last row has taken the link off-line: the port and its rate stay on show
    // whatever the link state.
    EXPECT_EQ(Status("PortStatus"), english ? "Port COM1, 57600 baud" : QStringLiteral("端口 COM1，57600 波特"));
  }
  // The last result, told in the language shown, and again in the other after a switch.
  Inside(*program).linkControl()->ShowLinkStatus(core::StatusDownloadFailed);
  EXPECT_EQ(Status("ResultStatus"), "Download failed: no answer on COM1");
  // No status is sent after this switch, so the Chinese texts must be made anew from the result
  // the program has kept, not from the English words.
  frame().SwitchLanguage(frame().chineseItem);
  EXPECT_EQ(Status("ResultStatus"), QStringLiteral("读取失败：COM1 无应答"));
  EXPECT_EQ(Status("LinkStatus"), QStringLiteral("离线"));
}

// One status is sent, before both switches. Each switch changes the title, and the status behind
// it has to be carried over without a new report from the link.
TEST_F(StatusBarTest, CaptionKeepsTheOnlineStatusAcrossTheLanguageSwitch) {
  Start();
  Inside(*program).linkControl()->ShowLinkStatus(core::StatusDownloadDone);
  frame().SwitchLanguage(frame().englishItem);
  EXPECT_EQ(frame().windowTitle(), "Audio Effect Controller[On-line]");
  frame().SwitchLanguage(frame().chineseItem);
  EXPECT_EQ(frame().windowTitle(), QStringLiteral("数字音频效果控制器[On-line]"));
}

TEST_F(StatusBarTest, LinkFailuresLeaveTheSettingsInView) {
  Start();
  for (const int code : {core::StatusNoDevice, core::StatusDownloadFailed, core::StatusOffline}) {
    // Hidden again for each status; otherwise the window opened by the first one would still be
    // there and the later statuses would pass without doing anything.
    frame().HideWindow(ChildWindow::Parameter);
    Inside(*program).linkControl()->ShowLinkStatus(code);
    EXPECT_TRUE(frame().IsShown(ChildWindow::Parameter)) << "status " << code;
    EXPECT_FALSE(frame().IsShown(ChildWindow::Link)) << "status " << code;
  }
}

TEST_F(StatusBarTest, ShortcutsRunTheirCommandsAndEveryWindowHasTheIcon) {
  Start();
  // Open and Save are compared with Qt's standard keys, which depend on the platform, while Ctrl+Q
  // and F1 are fixed combinations.
  EXPECT_EQ(frame().loadPresetItem->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(frame().savePresetItem->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_EQ(frame().quitItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(frame().aboutItem->shortcut(), QKeySequence(Qt::Key_F1));
  // Each opens its file dialog (cancelled here) with the preset filter.
  frame().loadPresetItem->trigger();
  frame().savePresetItem->trigger();
  // The double's file queue is empty, so both dialogs return an empty name. Two entries show that
  // each command opened one dialog, and the empty message list that a cancelled choice is not
  // reported as an error.
  EXPECT_EQ(dialogs.filters, (QStringList{"*.dat (*.dat)", "*.dat (*.dat)"}));
  EXPECT_TRUE(dialogs.messages.empty());

  EXPECT_FALSE(frame().windowIcon().isNull());
  // A QIcon can be non-null and still be unable to draw, for example when its file cannot be read,
  // so a pixmap is asked for as well.
  EXPECT_FALSE(frame().windowIcon().pixmap(32, 32).isNull()) << "the SVG icon renders";
  // The casts give the braced list a single element type, which the loop needs. Copies of one
  // QIcon share their cacheKey, so equal keys mean the windows carry the frame's own icon and not
  // a similar one.
  for (QWidget* w : {static_cast<QWidget*>(program->parameterWindow()), static_cast<QWidget*>(program->systemWindow()),
                     static_cast<QWidget*>(program->linkWindow())})
    EXPECT_EQ(w->windowIcon().cacheKey(), frame().windowIcon().cacheKey()) << w->objectName().toStdString();
}

// ---- the remembered choices ----

TEST(ProgramSettingsTest, WrittenValuesAreReadBackByTheNextRun) {
  QTemporaryDir dir;
  // The config folder does not exist yet, so saving has to create it. The preset folder is created
  // by hand, because a missing one would be replaced by the fallback tested at the end.
  const QString file = dir.filePath("config/settings.ini");
  const QString folder = dir.filePath("presets");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    // The scope ends before next is built, so the values must outlive the object that took them.
    // The reads before the first write pin the defaults: no port, baud 0, no geometry, maximised.
    ui::ProgramSettings first(file);
    EXPECT_EQ(first.Port(), "");
    EXPECT_EQ(first.Baud(), 0);
    EXPECT_TRUE(first.FrameGeometry().isEmpty());
    EXPECT_TRUE(first.FrameMaximized());
    first.SetLink("/dev/ttyUSB0", 19200);
    // The length is given because the data ends in a zero byte: two control bytes, eight letters
    // and the zero make 11, while a length found by searching for the terminator would be 10.
    first.SetFrame(QByteArray("\x01\x02geometry\x00", 11), false);
    first.SetPresetFolder(folder);
  }
  ui::ProgramSettings next(file);
  EXPECT_EQ(next.Port(), "/dev/ttyUSB0");
  EXPECT_EQ(next.Baud(), 19200);
  EXPECT_EQ(next.FrameGeometry(), QByteArray("\x01\x02geometry\x00", 11));
  EXPECT_FALSE(next.FrameMaximized());
  EXPECT_EQ(next.PresetFolder(), folder);

  // A folder that has gone since falls back to an existing one.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  // Which folder comes back is left open; it must only differ from the removed one and exist.
  const QString fallback = ui::ProgramSettings(file).PresetFolder();
  EXPECT_NE(fallback, folder);
  EXPECT_TRUE(QFileInfo(fallback).isDir()) << fallback.toStdString();
}

TEST(ProgramSettingsTest, DamagedOrUnreadableFilesGiveTheDefaults) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QByteArray content;  // "" with `folder` set: a folder stands where the file should be
    bool folder;
  } cases[] = {
      {"binary", QByteArray("\xff\xfe\x00[\x01\x02=\n\x80\x81", 11), false},
      {"wrong values",
       "[link]\nport=\"COM1\\n\\x7\"\nbaud=fast\n[frame]\ngeometry=12\nmaximized=maybe\n[presets]\nfolder=/no/such\n",
       false},
      {"folder", "", true},
      // A remembered preset folder that is a file now (here the settings file itself).
      {"preset folder names a file", "[presets]\nfolder=" + dir.filePath("preset folder names a file").toUtf8() + "\n",
       false},
  };
  // Whatever the damage, the result must be the same set of defaults a missing file gives, and a
  // preset folder that really is a folder.
  for (const auto& c : cases) {
    const QString file = dir.filePath(c.name);
    if (c.folder) {
      ASSERT_TRUE(QDir().mkpath(file));
    } else {
      // The QFile lives in this block alone; leaving it closes the file and flushes the bytes
      // before ProgramSettings opens the same path.
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    ui::ProgramSettings s(file);
    EXPECT_EQ(s.Port(), "") << c.name;
    EXPECT_EQ(s.Baud(), 0) << c.name;
    EXPECT_TRUE(s.FrameGeometry().isEmpty()) << c.name;
    EXPECT_TRUE(s.FrameMaximized()) << c.name;
    EXPECT_TRUE(QFileInfo(s.PresetFolder()).isDir()) << c.name;
    // No check follows: it is enough that the call returns, even where a folder stands in the
    // file's place.
    s.SetLink("COM3", 9600);  // writing into it fails quietly or starts afresh
  }
}

class RememberedChoicesTest : public testing_support::ProgramFixture {
 protected:
  // One path for the whole test, so that successive programs and the test's own ProgramSettings
  // share the same file.
  QString SettingsFile() const { return scratch.filePath("settings.ini"); }
  // Any earlier program must be reset before this is called: the assignment builds the new Program
  // first and destroys the old one afterwards, so two would be using the same port for a while.
  void StartRemembering(std::vector<std::string> ports) {
    ui::ProgramOptions options;
    options.firstPorts = std::move(ports);
    options.languageFolder = ProgramFolder();
    options.configFolder = ConfigFolder();
    options.settingsFile = SettingsFile();
    program = std::make_unique<ui::Program>(port, dialogs, options);
    program->Show();
  }
};

TEST_F(RememberedChoicesTest, LastPortAndBaudAreTriedFirstAndTheFrameComesBack) {
  {
    ui::ProgramSettings s(SettingsFile());
    s.SetLink("COM7", 19200);
  }
  StartRemembering({"COM1"});
  // The port named on the command line first, then the remembered one, at its rate.
  EXPECT_EQ(program->PortBox()->itemText(0), "COM1");
  // COM7 is second in the list, yet its stored rate of 19200 is already set on the port and in the
  // box while COM1 stands first.
  EXPECT_EQ(program->PortBox()->itemText(1), "COM7");
  EXPECT_EQ(port.BaudRate(), 19200);
  EXPECT_EQ(program->BaudBox()->currentText(), "19200");
  EXPECT_TRUE(frame().isMaximized()) << "maximised the first time";

  // A download that succeeds remembers its port; closing remembers the frame.
  port.SetCommName("COM3");
  // The port was renamed just above without the program's help, so the COM3 found by the next run
  // can only be the name the port had when the download succeeded.
  Inside(*program).linkControl()->ShowLinkStatus(core::StatusDownloadDone);
  frame().showNormal();
  frame().setGeometry(40, 50, 1300, 900);
  // The size is read back instead of assuming 1300 x 900, since the window system may adjust what
  // was asked for.
  const QSize size = frame().size();
  // The double answers No from an empty queue, so a Yes has to be queued for the question asked on
  // closing.
  dialogs.answers = {true};
  ASSERT_TRUE(frame().close());
  program.reset();

  // Started with no ports of its own, so the first item can come only from the settings.
  StartRemembering({});
  EXPECT_EQ(program->PortBox()->itemText(0), "COM3");
  EXPECT_FALSE(frame().isMaximized());
  EXPECT_EQ(frame().size(), size);
}

TEST_F(RememberedChoicesTest, TheSimulatedProcessorsTerminalIsNotRemembered) {
  ui::ProgramOptions options;
  options.firstPorts = {"/dev/pts/9"};
  // The same name is in both lists: firstPorts has it tried, transientPorts keeps it out of the
  // settings. The status sent below is the one that made COM3 remembered in the test above.
  options.transientPorts = {"/dev/pts/9"};
  options.languageFolder = ProgramFolder();
  options.settingsFile = SettingsFile();
  program = std::make_unique<ui::Program>(port, dialogs, options);
  port.SetCommName("/dev/pts/9");
  Inside(*program).linkControl()->ShowLinkStatus(core::StatusDownloadDone);
  EXPECT_EQ(ui::ProgramSettings(SettingsFile()).Port(), "");
}

// ---- the port list ----

// A port whose names fail to open in the ways a system's ports do.
class PortsThatFail : public testing_support::FakeSerialPort {
 public:
  // Looks up the current port name at each opening. A listed name fails with its reason and a text
  // such as "/dev/ttyGONE: no such port"; other names open as the plain fake does.
  core::OpenResult OpenPort() override {
    if (const auto f = failures.find(CommName()); f != failures.end())
      return core::OpenResult::Failure(CommName() + ": " + f->second.second, f->second.first);
    return FakeSerialPort::OpenPort();
  }
  // Port name to failure reason and system text. Fill it before StartWith, since the port check
  // begins there.
  std::map<std::string, std::pair<core::OpenFailure, std::string>> failures;
};

class PortListTest : public testing_support::ProgramFixture {
 protected:
  // Replaces the fixture's own StartWith in order to pass the failing port. An empty remembered
  // name writes nothing, so a settings file left from an earlier start stays in force.
  void StartWith(std::vector<std::string> ports, const QString& remembered) {
    if (!remembered.isEmpty()) ui::ProgramSettings(SettingsFile()).SetLink(remembered, 57600);
    ui::ProgramOptions options = Options(std::move(ports));
    options.settingsFile = SettingsFile();
    program = std::make_unique<ui::Program>(failing, dialogs, options);
    program->mainFrame()->show();
  }
  QString SettingsFile() const { return scratch.filePath("settings.ini"); }
  QStringList Items() {
    QStringList items;
    for (int i = 0; i < program->PortBox()->count(); ++i) items << program->PortBox()->itemText(i);
    return items;
  }
  QString Tip(int index) { return program->PortBox()->itemData(index, Qt::ToolTipRole).toString(); }
  // Counts the writes that equal the connection request byte for byte, since written was last
  // cleared. A port that fails to open adds none.
  int Requests() const {
    const std::vector<std::uint8_t> request{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x01, 0xA0};
    return static_cast<int>(std::count(failing.written.begin(), failing.written.end(), request));
  }
  // The check runs to its end: one port a second, then "Not Find Device!".
  void FinishPortCheck() {
    // Calls the tick directly, so no real seconds pass. The limit of 30 ends the loop if the check
    // does not stop by itself.
    for (int tick = 0; tick < 30 && Inside(*program).portCheckTimer().IsActive(); ++tick)
      Inside(*program).linkControl()->PortCheckTick();
  }
  // The program goes before the port it holds.
  void TearDown() override { program.reset(); }
  // Members of this class are destroyed before those of the base fixture, program among them, and
  // program refers to this port; hence the reset in TearDown.
  PortsThatFail failing;
};

TEST_F(PortListTest, EveryPortIsListedAndTriedOnceHoweverItIsNamed) {
  QDir().mkpath(scratch.filePath("serial"));
  // A real file is needed so that the link has a target to resolve to; opening it for writing
  // creates it, and the temporary closes it at once.
  QFile(scratch.filePath("serial/device")).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(scratch.filePath("serial/device"), scratch.filePath("serial/by-id-link")));
  const std::string device = scratch.filePath("serial/device").toStdString();
  const std::string link = scratch.filePath("serial/by-id-link").toStdString();
  const struct {
    const char* what;
    std::vector<std::string> ports;  // --port
    QString remembered;
    QStringList listed;
  } cases[] = {
      {"a --port that is also the remembered port", {"COM7"}, "COM7", {"COM7"}},
      {"a --port named, remembered by its path", {"ttyS7"}, "/dev/ttyS7", {"ttyS7"}},
      {"the same --port twice", {"COM3", "COM3", "COM4"}, "", {"COM3", "COM4"}},
      {"a link to the remembered device", {link}, QString::fromStdString(device), {QString::fromStdString(link)}},
      {"a remembered port after two others", {"COM1", "COM2"}, "COM9", {"COM1", "COM2", "COM9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the third row, which remembers nothing, would still find /dev/ttyS7 from the
    // second and list three ports instead of two.
    QFile::remove(SettingsFile());
    failing.written.clear();
    StartWith(c.ports, c.remembered);
    EXPECT_EQ(Items(), c.listed);
    FinishPortCheck();
    EXPECT_EQ(Requests(), c.listed.size()) << "each port is tried once";
    ASSERT_FALSE(dialogs.messages.empty());
    // Messages pile up over the rows, so the last one belongs to this run. It gives "no answer"
    // once for each listed port, three times in the last row.
    EXPECT_EQ(dialogs.messages.back().text.count(QStringLiteral("无应答")), c.listed.size());
    program.reset();
  }
}

TEST_F(PortListTest, APortThatCannotBeUsedStaysListedAndSaysWhy) {
  failing.failures = {
      {"/dev/ttyGONE", {core::OpenFailure::NotFound, "no such port"}},
      {"/tmp/notes.txt", {core::OpenFailure::NotSerial, "not a serial device (Inappropriate ioctl for device)"}},
      {"/dev/ttyLOCKED", {core::OpenFailure::PermissionDenied, "permission denied"}},
      {"/dev/ttyHELD", {core::OpenFailure::InUse, "in use by another program"}},
      {"/dev/ttyOLD", {core::OpenFailure::NotFound, "no such port"}},
  };
  StartWith({"/dev/ttyGONE", "/tmp/notes.txt", "/dev/ttyLOCKED", "/dev/ttyHELD", "COM1"}, "/dev/ttyOLD");
  FinishPortCheck();
  // The named ports keep their order and the remembered one comes last. COM1 has no entry in
  // failures, so it opens and its reason is the missing answer.
  const QStringList ports = {"/dev/ttyGONE", "/tmp/notes.txt", "/dev/ttyLOCKED", "/dev/ttyHELD", "COM1", "/dev/ttyOLD"};
  EXPECT_EQ(Items(), ports) << "the remembered port that has gone is listed too";
  const struct {
    QString zh, en;
  } reasons[] = {
      {QStringLiteral("端口不存在"), "does not exist"},
      {QStringLiteral("不是串口"), "not a serial device"},
      {QString::fromStdString(core::PortProblemText(core::PortProblem::PermissionDenied, false)),
       QString::fromStdString(core::PortProblemText(core::PortProblem::PermissionDenied, true))},
      {QStringLiteral("被其他程序占用"), "in use by another program"},
      {QStringLiteral("无应答"), "no answer"},
      {QStringLiteral("端口不存在"), "does not exist"},
  };
  // The full permission text is taken from core::PortProblemText for the table, so only its
  // beginning is fixed here.
  EXPECT_TRUE(reasons[2].en.startsWith("permission denied: ")) << reasons[2].en.toStdString();
  // The heading ends in a line break and each port's line starts with one, which leaves an empty
  // line between the heading and the first port.
  QString told = "Not Find Device!\n";
  for (int i = 0; i < ports.size(); ++i) {
    told += "\n" + ports[i] + ": " + reasons[i].zh;
    EXPECT_EQ(Tip(i), ports[i] + ": " + reasons[i].zh);
  }
  EXPECT_EQ(dialogs.MessageTexts(), QStringList{told});
  program->PortBox()->setCurrentIndex(0);
  EXPECT_EQ(program->PortBox()->toolTip(), QStringLiteral("/dev/ttyGONE: 端口不存在"));
  // The reasons follow a language switch.
  frame().SwitchLanguage(frame().englishItem);
  // The ports are not tried again here, so the tips must be rebuilt from the stored reasons.
  for (int i = 0; i < ports.size(); ++i) EXPECT_EQ(Tip(i), ports[i] + ": " + reasons[i].en);
  EXPECT_EQ(program->PortBox()->toolTip(), "/dev/ttyGONE: does not exist");
}

TEST_F(PortListTest, ATypedPortIsTriedLikeACommandLinePort) {
  failing.failures = {{"/dev/ttyNEW", {core::OpenFailure::NotFound, "no such port"}}};
  StartWith({"COM1"}, "");
  // The search for COM1 has to be over first, or its requests could be counted with those of the
  // typed ports.
  FinishPortCheck();
  QComboBox* box = program->PortBox();
  ASSERT_TRUE(box->isEditable());
  const struct {
    const char* what;
    QString typed;
    bool enter;  // Enter in the box; otherwise "连接"
    QString message;  // what the attempt says; "" for none
  } cases[] = {
      {"a path, Enter", "/dev/serial/by-id/usb-FTDI-port0", true, ""},
      {"a name, Connect", " COM5 ", false, ""},
      {"a path that does not exist", "/dev/ttyNEW", true, QStringLiteral("无法打开 /dev/ttyNEW：端口不存在")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.messages.clear();
    failing.written.clear();
    box->setFocus();
    // Emptied first, because the key clicks would otherwise add to the text already in the box.
    box->setEditText({});
    QTest::keyClicks(box, c.typed);
    EXPECT_EQ(box->currentText(), c.typed);
    if (c.enter) QTest::keyClick(box, Qt::Key_Return);
    else program->parameterWindow()->ConnectButton()->click();
    // The blanks stay while typing and go with the attempt: " COM5 " is opened, shown and listed
    // as "COM5".
    const QString name = c.typed.trimmed();
    EXPECT_EQ(failing.CommName(), name.toStdString());
    EXPECT_EQ(box->currentText(), name);
    EXPECT_EQ(Items().count(name), 1) << "listed once";
    if (c.message.isEmpty()) {
      EXPECT_EQ(Requests(), 1) << "the connection request went out on it";
      EXPECT_TRUE(Inside(*program).downloadTimer().IsActive());
      EXPECT_TRUE(dialogs.messages.empty());
    } else {
      EXPECT_EQ(Requests(), 0);
      EXPECT_EQ(dialogs.MessageTexts(), QStringList{c.message});
      EXPECT_EQ(box->toolTip(), name + QStringLiteral(": 端口不存在"));
    }
  }
  // A new search keeps every typed port in the list, the one that cannot be opened included.
  dialogs.messages.clear();
  frame().connectItem->trigger();
  FinishPortCheck();
  EXPECT_EQ(Items(), (QStringList{"COM1", "/dev/serial/by-id/usb-FTDI-port0", "COM5", "/dev/ttyNEW"}));
  EXPECT_EQ(Tip(3), QStringLiteral("/dev/ttyNEW: 端口不存在"));
}

}  // namespace

namespace {

TEST(QtDialogsTest, QtsOwnTextsFollowTheProgramsLanguage) {
  const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
  // With no translator installed, translate returns its source text, so "Cancel" here shows that
  // nothing is left over from another test.
  ASSERT_EQ(cancel, "Cancel") << "no translation before the dialogs exist";
  {
    ui::QtDialogs dialogs;  // Chinese first, as the program starts
    // Still English with the dialogs in place means that Qt's Chinese catalogue could not be
    // loaded; the test is then skipped, as it depends on an installed package.
    if (QCoreApplication::translate("QPlatformTheme", "Cancel") == cancel)
      GTEST_SKIP() << "Qt's Chinese translation is not installed (qt6-translations-l10n)";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    dialogs.SetEnglish(true);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    dialogs.SetEnglish(false);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  }
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel") << "removed with the dialogs";
}

}  // namespace
