// The language switch: exactly the translatable texts change, switching back restores them,
// and the choice is remembered in "mod.dat".
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <map>

#include "ProgramFixture.h"
#include "ProgramInternals.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using testing_support::ProgramFixture;

// Every visible text and hint of the four windows, keyed by object.
std::map<const QObject*, QString> Texts(ui::Program& p) {
  std::map<const QObject*, QString> texts;
  // The casts give the braced list one element type, which a range-for over mixed pointer types
  // needs. All four windows must already exist, since each pointer is used at once.
  for (QWidget* window : {static_cast<QWidget*>(p.mainFrame()), static_cast<QWidget*>(p.parameterWindow()),
                          static_cast<QWidget*>(p.systemWindow()), static_cast<QWidget*>(p.linkWindow())}) {
    texts[window] = window->windowTitle();
    // The search is recursive and covers plain objects as well as widgets, which is how menu
    // actions get into the map. An object reached from two windows keeps the entry written last.
    for (QObject* o : window->findChildren<QObject*>()) {
      // The hint comes first and ends at the bar, so a caller can cut it off again. An object
      // without the property gives an empty hint, so a label "Mic" is stored as "|Mic".
      QString t = o->property("hint").toString() + QLatin1Char('|');
      if (auto* l = qobject_cast<QLabel*>(o)) t += l->text();
      else if (auto* b = qobject_cast<QAbstractButton*>(o)) t += b->text();
      else if (auto* e = qobject_cast<QLineEdit*>(o)) t += e->text();
      else if (auto* m = qobject_cast<QMenu*>(o)) t += m->title();
      else if (auto* a = qobject_cast<QAction*>(o)) t += a->text();
      else if (auto* tabs = qobject_cast<QTabWidget*>(o))
        for (int i = 0; i < tabs->count(); ++i) t += tabs->tabText(i) + QLatin1Char(',');
      // Objects of none of these kinds are stored too, with just the hint and the bar. Comparing
      // two maps therefore also notices an object that was created or destroyed in between.
      texts[o] = t;
    }
  }
  return texts;
}

class LanguageSwitchTest : public ProgramFixture {
 protected:
  QString LanguageFile() const { return QDir(ProgramFolder()).filePath("mod.dat"); }
  // Opening for writing replaces any earlier contents, and without text mode the bytes land
  // exactly as given. The file closes when the helper returns, so a program started afterwards
  // finds it complete.
  void WriteLanguage(const QByteArray& contents) {
    QDir().mkpath(ProgramFolder());
    QFile f(LanguageFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
  }
  // The marker keeps a file that cannot be opened apart from an empty one. Nothing translates line
  // ends, so callers compare the "\r\n" as well.
  QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  QString Button(const char* name) { return program->parameterWindow()->findChild<QAbstractButton*>(name)->text(); }
};

TEST_F(LanguageSwitchTest, SwitchingToEnglishAndBackRestoresEveryText) {
  Start();
  // The keys are object addresses, so this snapshot can only be compared with others from the same
  // running program.
  const auto chinese = Texts(*program);
  frame().SwitchLanguage(frame().englishItem);
  EXPECT_TRUE(program->EnglishMode());
  // Each with its access key.
  EXPECT_EQ(frame().deviceMenu->title(), "&Device");
  EXPECT_EQ(frame().controlMenu->title(), "&Control");
  EXPECT_EQ(frame().helpMenu->title(), "&Help");
  EXPECT_EQ(frame().connectItem->text(), "&Connect");
  EXPECT_EQ(frame().controllerItem->text(), "Device.Con&trol");
  EXPECT_EQ(Button("RzButton11"), "Download");
  EXPECT_EQ(Button("RzButton12"), "Save to");
  EXPECT_EQ(Button("RzButton13"), "Connect");
  EXPECT_EQ(Button("RzButton14"), "Disconnect");
  QTabWidget* tabs = program->parameterWindow()->ChannelTabs();
  EXPECT_EQ((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2), tabs->tabText(3)}),
            (QStringList{"Music", "Mic", "Effect", "System"}));
  EXPECT_EQ(program->parameterWindow()->findChild<QLineEdit*>("RzEdit107")->text(), "Mic");
  EXPECT_EQ(frame().windowTitle(), "Audio Effect Controller[Off-line]") << "the status stays in the caption";
  EXPECT_EQ(program->systemWindow()->windowTitle(), "System.Set");
  EXPECT_EQ(program->linkWindow()->titleLabel->text(), "Audio Effect Controller");
  EXPECT_EQ(program->linkWindow()->waitLabel->text(), "Please wait, this operation may take tens of seconds time.");
  // Phase buttons keep their "+" and their state in the hint.
  auto* phase = program->parameterWindow()->findChild<QAbstractButton*>("RzButton4");
  ASSERT_NE(phase, nullptr);
  EXPECT_EQ(phase->text(), "+");
  // The stored entry has the form "hint|+", so field 0 is the hint as it was before the switch.
  EXPECT_EQ(phase->property("hint").toString(), chinese.at(phase).section('|', 0, 0));
  // Waiting first keeps the check independent of whether the write has finished when
  // SwitchLanguage returns.
  program->WaitForLanguageFile();
  EXPECT_EQ(ReadFile(LanguageFile()), "E\r\n");

  const auto english = Texts(*program);
  frame().SwitchLanguage(frame().englishItem);  // a second time: nothing changes
  EXPECT_EQ(Texts(*program), english);

  frame().SwitchLanguage(frame().chineseItem);
  EXPECT_FALSE(program->EnglishMode());
  auto back = Texts(*program);
  EXPECT_EQ(frame().windowTitle(), QStringLiteral("数字音频效果控制器[Off-line]"));
  // Map equality compares keys and values, so the same objects must exist with the same texts,
  // window titles included.
  EXPECT_EQ(back, chinese);
  program->WaitForLanguageFile();
  EXPECT_EQ(ReadFile(LanguageFile()), "C\r\n");
  // The next link status appends the status to the title again.
  Inside(*program).linkControl()->ShowLinkStatus(core::StatusOffline);
  EXPECT_EQ(frame().windowTitle(), QStringLiteral("数字音频效果控制器[Off-line]"));
}

TEST_F(LanguageSwitchTest, ChineseWhileChineseDoesNothingAndWritesNoFile) {
  Start();
  const auto before = Texts(*program);
  frame().SwitchLanguage(frame().chineseItem);
  EXPECT_EQ(Texts(*program), before);
  // The wait matters for an absence check too: a write still under way would otherwise go
  // unnoticed.
  program->WaitForLanguageFile();
  EXPECT_FALSE(QFile::exists(LanguageFile()));
  EXPECT_FALSE(QFile::exists(QDir(ConfigFolder()).filePath("mod.dat")));
}

TEST_F(LanguageSwitchTest, StartUpFollowsOnlyAnExactLetter) {
  const struct {
    QByteArray contents;
    // Only the capital letter directly followed by the line end selects English. A small letter, a
    // space after the letter and an empty file all start in Chinese.
    bool english;
  } cases[] = {{"E\r\n", true}, {"C\r\n", false}, {"e\r\n", false}, {"E \r\n", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents.toStdString());
    // The previous program goes first, so each case is decided by a fresh start reading the file
    // just written.
    program.reset();
    WriteLanguage(c.contents);
    Start();
    EXPECT_EQ(program->EnglishMode(), c.english);
    EXPECT_EQ(frame().deviceMenu->title(), c.english ? "&Device" : QStringLiteral("设备(&D)"));
    EXPECT_TRUE((c.english ? frame().englishItem : frame().chineseItem)->isChecked());
    EXPECT_EQ(program->linkWindow()->waitLabel->text().startsWith("Please wait"), c.english);
    EXPECT_TRUE(program->mainFrame()->IsShown(core::ChildWindow::Link)) << "the port check runs in either language";
  }
}

TEST_F(LanguageSwitchTest, AnUnwritableProgramFolderRemembersInTheConfigurationFolder) {
  QDir().mkpath(scratch.path());
  // A plain file used as a parent folder makes creating the path fail whatever rights the user
  // running the test has, which a permission bit would not ensure.
  QFile blocker(scratch.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ui::ProgramOptions options;
  options.firstPorts = {"COM1"};
  options.languageFolder = scratch.filePath("not-a-folder/bin");  // cannot exist: a file is in the way
  options.configFolder = ConfigFolder();
  StartWith(options);
  frame().SwitchLanguage(frame().englishItem);
  program->WaitForLanguageFile();
  // Falling back to the second folder counts as success, so no message may appear.
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(ReadFile(QDir(ConfigFolder()).filePath("mod.dat")), "E\r\n");

  // The next start reads it from there.
  program.reset();
  // The same options are passed again so that this start looks in the same two folders.
  StartWith(options);
  EXPECT_TRUE(program->EnglishMode());

  // Nowhere to write: the switch still takes effect, and the failure is reported.
  program.reset();
  // Both folders now lie below the plain file, and the "E" saved earlier is out of reach. The
  // program therefore starts in Chinese, and the switch below is a real change.
  options.configFolder = scratch.filePath("not-a-folder/config");
  StartWith(options);
  frame().SwitchLanguage(frame().englishItem);
  EXPECT_TRUE(program->EnglishMode());
  program->WaitForLanguageFile();
  // The count is asserted after the wait, when the failed write has been reported, and it guards
  // the indexing below. Exactly one message means that two unusable folders give a single report.
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "Error");
  EXPECT_TRUE(dialogs.messages[0].text.contains("not-a-folder")) << dialogs.messages[0].text.toStdString();
}

TEST_F(LanguageSwitchTest, AboutBoxShowsTheEnglishTitleAfterTheSwitch) {
  Start();
  frame().SwitchLanguage(frame().englishItem);
  frame().ShowAbout();
  // This guards the call to back(), which needs at least one recorded message.
  ASSERT_FALSE(dialogs.messages.empty());
  // The spaces around the title are part of the expected text, so the match ends at the full title
  // and not partway through a longer word.
  EXPECT_TRUE(dialogs.messages.back().text.startsWith("   Audio Effect Controller "));
}

}  // namespace
