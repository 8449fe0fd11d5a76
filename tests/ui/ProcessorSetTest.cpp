// Several processors on one desktop: one program each on a fake port, the picker menu, the
// caption and status bar naming the one shown, the set remembered, ports kept apart.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>

#include "../core/FakeSerialPort.h"
#include "ScriptedDialogs.h"
#include "ui/platform/Settings.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ProcessorSet.h"
#include "ui/windows/SessionPresenter.h"

namespace {

using testing_support::FakeSerialPort;
using testing_support::ScriptedDialogs;

class ProcessorSetTest : public ::testing::Test {
 protected:
  QTemporaryDir scratch;
  std::deque<std::optional<QString>> names;  // the name boxes' answers in order
  std::vector<std::string> systemPorts;
  std::unique_ptr<ui::ProcessorSet> set;

  QString ConfigFolder() const { return scratch.filePath("config"); }
  QString SettingsFile() const { return ConfigFolder() + "/settings.ini"; }

  ui::ProcessorSetOptions Options() {
    ui::ProcessorSetOptions options;
    options.program.languageFolder = scratch.filePath("bin");
    options.program.configFolder = ConfigFolder();
    options.program.settingsFile = SettingsFile();
    options.program.inlineLinkWaits = true;
    options.program.systemPorts = [this] { return systemPorts; };
    options.setFile = ConfigFolder() + "/processors.ini";
    options.makePort = [] { return std::make_unique<FakeSerialPort>(); };
    options.makeDialogs = [] { return std::make_unique<ScriptedDialogs>(); };
    options.askName = [this](QWidget*, const QString&, const QString&, const QString&) -> std::optional<QString> {
      if (names.empty()) return std::nullopt;
      auto name = names.front();
      names.pop_front();
      return name;
    };
    return options;
  }
  void Start(ui::ProcessorSetOptions options) {
    set.reset();
    set = std::make_unique<ui::ProcessorSet>(std::move(options));
    set->Show();
    QCoreApplication::processEvents();  // the others start behind the one shown
  }
  void Start() {
    QDir().mkpath(ConfigFolder());
    QDir().mkpath(scratch.filePath("bin"));
    Start(Options());
  }
  void TearDown() override {
    set.reset();
    QCoreApplication::processEvents();
  }

  ui::MainFrame& Frame(int i) const { return *set->At(i).mainFrame(); }
  FakeSerialPort& Port(int i) const { return static_cast<FakeSerialPort&>(set->PortOf(i)); }
  ScriptedDialogs& Dialogs(int i) const { return static_cast<ScriptedDialogs&>(set->DialogsOf(i)); }
  QMenu* Menu(int i) const { return Frame(i).mainMenu->findChild<QMenu*>("processorMenu"); }
  QAction* Item(int frame, const char* name) const { return Menu(frame)->findChild<QAction*>(name); }
  QString PortStatus(int i) const { return Frame(i).findChild<QLabel*>("PortStatus")->text(); }
  // Runs a menu item as a click does, and what it leaves for the loop.
  void Run(QAction* item) {
    ASSERT_NE(item, nullptr);
    item->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  int Visible() const {
    int shown = 0;
    for (int i = 0; i < set->Count(); ++i) shown += Frame(i).isVisible();
    return shown;
  }
};

TEST_F(ProcessorSetTest, TheOnlyUnnamedProcessorKeepsTheCaptionAndStatusBarAsTheyWere) {
  Start();
  ASSERT_EQ(set->Count(), 1);
  EXPECT_TRUE(Frame(0).windowTitle().startsWith(QStringLiteral("数字音频效果控制器"))) << Frame(0).windowTitle().toStdString();
  EXPECT_TRUE(PortStatus(0).startsWith(QStringLiteral("端口 "))) << PortStatus(0).toStdString();
  // The picker is there all the same, the one processor checked; it cannot be removed.
  ASSERT_NE(Menu(0), nullptr);
  EXPECT_EQ(Menu(0)->title(), QStringLiteral("处理器(&P)"));
  QAction* only = Item(0, "processorItem1");
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->text(), QStringLiteral("处理器 1"));
  EXPECT_TRUE(only->isChecked());
  EXPECT_EQ(only->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
  EXPECT_FALSE(Item(0, "removeProcessorItem")->isEnabled());
  EXPECT_EQ(Item(0, "processorItem2"), nullptr);
}

TEST_F(ProcessorSetTest, AddedProcessorIsShownInThePlaceOfTheOldFrameAndNamedInCaptionAndStatusBar) {
  Start();
  Frame(0).showNormal();
  Frame(0).setGeometry(40, 50, 900, 600);
  const QRect place = Frame(0).geometry();
  names = {QStringLiteral("Room 3")};
  Run(Item(0, "addProcessorItem"));
  ASSERT_EQ(set->Count(), 2);
  EXPECT_EQ(set->ShownIndex(), 1);
  EXPECT_TRUE(Frame(1).isVisible());
  EXPECT_FALSE(Frame(0).isVisible());
  EXPECT_EQ(Frame(1).geometry(), place);
  // Each frame names its own processor; the first, unnamed, gets its number.
  EXPECT_TRUE(Frame(1).windowTitle().startsWith(QStringLiteral("Room 3 - 数字音频效果控制器"))) << Frame(1).windowTitle().toStdString();
  EXPECT_TRUE(PortStatus(1).startsWith(QStringLiteral("Room 3: 端口 "))) << PortStatus(1).toStdString();
  EXPECT_TRUE(Frame(0).windowTitle().startsWith(QStringLiteral("处理器 1 - 数字音频效果控制器")));
  // Both menus list both, each its own checked.
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(Item(f, "processorItem1")->text(), QStringLiteral("处理器 1"));
    EXPECT_EQ(Item(f, "processorItem2")->text(), QStringLiteral("Room 3"));
    EXPECT_EQ(Item(f, "processorItem2")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(Item(f, f == 0 ? "processorItem1" : "processorItem2")->isChecked(), true) << f;
    EXPECT_EQ(Item(f, f == 0 ? "processorItem2" : "processorItem1")->isChecked(), false) << f;
    EXPECT_TRUE(Item(f, "removeProcessorItem")->isEnabled());
  }

  // Back to the first, maximized frames staying maximized.
  Frame(1).showMaximized();
  Run(Item(1, "processorItem1"));
  EXPECT_EQ(set->ShownIndex(), 0);
  EXPECT_TRUE(Frame(0).isVisible());
  EXPECT_TRUE(Frame(0).isMaximized());
  EXPECT_EQ(Visible(), 1);

  // A cancelled name box adds nothing.
  Run(Item(0, "addProcessorItem"));
  EXPECT_EQ(set->Count(), 2);
  EXPECT_EQ(set->ShownIndex(), 0);
}

TEST_F(ProcessorSetTest, KeysPickTheFirstNine) {
  Start();
  for (int i = 0; i < 3; ++i) set->Add(QStringLiteral("Room %1").arg(i + 2));
  ASSERT_EQ(set->Count(), 4);
  set->Pick(0);
  for (const int to : {2, 3, 1, 0}) {
    ui::MainFrame& shown = Frame(set->ShownIndex());
    shown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    QTest::keyClick(&shown, static_cast<Qt::Key>(Qt::Key_1 + to), Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return set->ShownIndex() == to; }, 5000)) << "Ctrl+" << to + 1;
    EXPECT_EQ(Visible(), 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame(to))) << "the focus follows";
    EXPECT_TRUE(Frame(to).windowTitle().startsWith(to == 0 ? QStringLiteral("处理器 1 - ")
                                                           : QStringLiteral("Room %1 - ").arg(to + 1)));
  }
}

TEST_F(ProcessorSetTest, NamesCountAndShownOneAreRememberedAcrossARestart) {
  Start();
  set->Add(QStringLiteral("Room 2"));
  set->Add(QStringLiteral("Bar"));
  set->Add(QStringLiteral("Room 4"));
  names = {QStringLiteral("  Room\t3  ")};  // one plain line
  Run(Item(set->ShownIndex(), "renameProcessorItem"));
  EXPECT_EQ(set->Name(3), QStringLiteral("Room3"));
  set->Rename(2, QStringLiteral("Room 3"));
  // The removed one's settings go with it; the others keep theirs beside the first one's.
  set->At(3).settings()->SetLink(QStringLiteral("ttyGONE"), 9600);
  ASSERT_TRUE(QFile::exists(ui::ProgramSettings::ProcessorFile(SettingsFile(), 4)));
  Dialogs(set->ShownIndex()).answers = {true};
  Run(Item(set->ShownIndex(), "removeProcessorItem"));  // the one shown, "Room3"
  ASSERT_EQ(set->Count(), 3);
  EXPECT_EQ(set->ShownIndex(), 2);
  EXPECT_FALSE(QFile::exists(ui::ProgramSettings::ProcessorFile(SettingsFile(), 4)));
  set->At(1).settings()->SetLink(QStringLiteral("ttyROOM2"), 19200);
  set->Pick(1);

  Start();
  ASSERT_EQ(set->Count(), 3);
  EXPECT_EQ(set->Name(0), QString());
  EXPECT_EQ(set->Name(1), QStringLiteral("Room 2"));
  EXPECT_EQ(set->Name(2), QStringLiteral("Room 3"));
  EXPECT_EQ(set->ShownIndex(), 1);
  EXPECT_TRUE(Frame(1).isVisible());
  EXPECT_EQ(Visible(), 1);
  EXPECT_EQ(set->At(1).settings()->Port(), QStringLiteral("ttyROOM2"));
  EXPECT_EQ(set->At(0).settings()->Port(), QString());
  EXPECT_EQ(set->At(1).options().settingsFile, ConfigFolder() + "/settings-2.ini");
  EXPECT_EQ(set->At(0).options().settingsFile, SettingsFile());
  EXPECT_TRUE(Frame(2).windowTitle().startsWith(QStringLiteral("Room 3 - ")));
  EXPECT_TRUE(Frame(0).windowTitle().startsWith(QStringLiteral("处理器 1 - ")));

  // A hand-edited set file with nonsense in it gives what can be read of it.
  set.reset();
  QFile file(ConfigFolder() + "/processors.ini");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("[processors]\nsize=4\n1\\id=7\n1\\name=Hall\n2\\id=7\n2\\name=Twice\n3\\id=x\n4\\id=-3\nshown=99\n");
  file.close();
  Start(Options());
  ASSERT_EQ(set->Count(), 1);
  EXPECT_EQ(set->Name(0), QStringLiteral("Hall"));
  EXPECT_EQ(set->At(0).options().settingsFile, ConfigFolder() + "/settings-7.ini");
  EXPECT_EQ(set->ShownIndex(), 0);
}

TEST_F(ProcessorSetTest, ProcessorsNamedOnTheCommandLineAreThisRunsOnly) {
  Start();
  set->Add(QStringLiteral("Room 2"));
  set->At(1).settings()->SetLink(QStringLiteral("ttyROOM2"), 19200);
  set.reset();

  ui::ProcessorSetOptions options = Options();
  options.named = {{QStringLiteral("Stage"), "ttyS7"}, {QStringLiteral("Room 2"), "ttyUSB4"}, {QStringLiteral("Room 2"), ""}};
  Start(options);
  ASSERT_EQ(set->Count(), 3);
  EXPECT_EQ(set->Name(0), QStringLiteral("Stage"));
  EXPECT_EQ(set->At(0).options().firstPorts, std::vector<std::string>{"ttyS7"});
  EXPECT_EQ(set->At(0).options().settingsFile, QString()) << "no remembered one of that name";
  // The remembered "Room 2" keeps its settings: its port is tried after the one named.
  EXPECT_EQ(set->At(1).options().firstPorts, (std::vector<std::string>{"ttyUSB4", "ttyROOM2"}));
  EXPECT_EQ(set->At(1).options().settingsFile, ConfigFolder() + "/settings-2.ini");
  // Named twice, the second has settings of none: two programs never share a file.
  EXPECT_EQ(set->At(2).options().settingsFile, QString());
  set->Add(QStringLiteral("Extra"));
  set.reset();

  Start();
  ASSERT_EQ(set->Count(), 2);
  EXPECT_EQ(set->Name(0), QString());
  EXPECT_EQ(set->Name(1), QStringLiteral("Room 2"));
}

TEST_F(ProcessorSetTest, OneLanguageForTheSet) {
  Start();
  set->Add(QStringLiteral("Room 2"));
  ASSERT_EQ(set->ShownIndex(), 1);
  Run(Frame(1).englishItem);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(set->At(i).EnglishMode()) << i;
    EXPECT_TRUE(Frame(i).englishItem->isChecked()) << i;
    EXPECT_EQ(Menu(i)->title(), QStringLiteral("&Processor")) << i;
    EXPECT_EQ(Item(i, "addProcessorItem")->text(), QStringLiteral("Add processor…")) << i;
    EXPECT_EQ(Item(i, "processorItem1")->text(), QStringLiteral("Processor 1")) << i;
  }
  EXPECT_TRUE(Frame(0).windowTitle().startsWith(QStringLiteral("Processor 1 - "))) << Frame(0).windowTitle().toStdString();
  EXPECT_TRUE(PortStatus(0).startsWith(QStringLiteral("Processor 1: Port "))) << PortStatus(0).toStdString();
  // The frame it was switched in remembers it.
  set->At(0).WaitForLanguageFile();
  set->At(1).WaitForLanguageFile();
  EXPECT_EQ(set->At(0).ReadLanguageFile(), core::LanguageChoice::English);
  // A processor added now comes up in it.
  set->Add(QStringLiteral("Room 3"));
  EXPECT_TRUE(set->At(2).EnglishMode());
  EXPECT_EQ(Menu(2)->title(), QStringLiteral("&Processor"));
  EXPECT_EQ(Frame(2).chineseItem->isChecked(), false);

  Run(Frame(2).chineseItem);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(set->At(i).EnglishMode()) << i;
  EXPECT_EQ(Menu(0)->title(), QStringLiteral("处理器(&P)"));
}

TEST_F(ProcessorSetTest, PortHeldOrNamedByOneIsNotTriedByAnothersCheck) {
  ui::ProcessorSetOptions options = Options();
  QDir().mkpath(ConfigFolder());
  options.named = {{QStringLiteral("Room 1"), "/dev/ttyNAMED"}, {QStringLiteral("Room 2"), ""}};
  Start(options);
  ASSERT_EQ(set->Count(), 2);
  // With no system ports, the second one's check at start had nothing to try.
  EXPECT_FALSE(Port(1).IsOpen());
  EXPECT_TRUE(set->At(1).session()->PortItems().empty());
  // Now the system lists three; the first processor holds one of them open (named as the
  // system names it) and was named another on the command line.
  systemPorts = {"/dev/ttyHELD", "ttyFREE", "ttyNAMED"};
  Port(0).ClosePort();  // its own check has it on its named port
  Port(0).SetCommName("ttyHELD");
  ASSERT_TRUE(Port(0).OpenPort().ok);

  const std::vector<std::string> second = set->At(1).presenter()->PortCandidates();
  EXPECT_EQ(second, std::vector<std::string>{"ttyFREE"});
  // What the first one holds is still its own to try.
  const std::vector<std::string> first = set->At(0).presenter()->PortCandidates();
  EXPECT_NE(std::find(first.begin(), first.end(), "/dev/ttyHELD"), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), "/dev/ttyNAMED"), first.end());

  // The check lists what it tries in the port box.
  set->At(1).session()->CheckPorts();
  const auto& items = set->At(1).session()->PortItems();
  EXPECT_EQ(std::find(items.begin(), items.end(), "/dev/ttyHELD"), items.end());
  EXPECT_EQ(std::find(items.begin(), items.end(), "ttyNAMED"), items.end());

  // Closed and no longer named by anyone, it is free for the other.
  Port(0).ClosePort();
  const std::vector<std::string> later = set->At(1).presenter()->PortCandidates();
  EXPECT_NE(std::find(later.begin(), later.end(), "/dev/ttyHELD"), later.end());
}

TEST_F(ProcessorSetTest, RemovingTheShownProcessorShowsANeighbourAndEndsItsProgram) {
  Start();
  set->Add(QStringLiteral("Room 2"));
  set->Add(QStringLiteral("Room 3"));
  set->Pick(1);
  QPointer<ui::MainFrame> leaving(&Frame(1));
  // Asked first: No keeps it.
  Run(Item(1, "removeProcessorItem"));
  EXPECT_EQ(set->Count(), 3);
  ASSERT_EQ(Dialogs(1).questions.size(), 1u);
  EXPECT_EQ(Dialogs(1).questions[0].text, QStringLiteral("移除处理器“Room 2”？它的连接将关闭。"));
  Dialogs(1).answers = {true};
  Run(Item(1, "removeProcessorItem"));
  ASSERT_EQ(set->Count(), 2);
  EXPECT_EQ(set->ShownIndex(), 0);
  EXPECT_TRUE(Frame(0).isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return leaving.isNull(); }, 5000));
  EXPECT_EQ(Item(0, "processorItem2")->text(), QStringLiteral("Room 3"));
  EXPECT_EQ(Item(0, "processorItem3"), nullptr);
  // The last one stays.
  EXPECT_TRUE(set->Remove(1));
  EXPECT_FALSE(set->Remove(0));
  EXPECT_EQ(set->Count(), 1);
  EXPECT_TRUE(Frame(0).windowTitle().startsWith(QStringLiteral("数字音频效果控制器")));
}

}  // namespace
