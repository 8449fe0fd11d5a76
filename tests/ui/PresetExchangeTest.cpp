// The Control menu's preset tools in the window: the recent list, the mode copy dialog, the
// equaliser's filter text and the report.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "ProgramFixture.h"
#include "ProgramInternals.h"
#include "core/Catalogue.h"
#include "core/Preset.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using testing_support::ProgramFixture;

// Adds to the program fixture a settings file that outlives one program object, a reader for the
// recent menu and a writer for small text files. As in the other preset tests, dialogs are
// scripted beforehand and their messages and questions read afterwards; the copy dialog is a real
// one and is operated from a timer.
class PresetExchangeTest : public ProgramFixture {
 protected:
  ui::ProgramOptions WithSettings() {
    ui::ProgramOptions options = Options();
    // The file lies in the scratch folder, so a second program started in the same test finds what
    // the first one stored.
    options.settingsFile = scratch.filePath("settings.ini");
    return options;
  }
  QStringList RecentTexts() {
    // Refreshed on each call, so the texts and the actions behind them match the stored list.
    // Tests that trigger an entry by number rely on a call to this beforehand.
    frame().RefreshRecentMenu();
    QStringList texts;
    for (QAction* a : frame().recentMenu->actions()) texts << a->text();
    return texts;
  }
  QString Write(const QString& name, const QByteArray& text) {
    const QString path = scratch.filePath(name);
    QFile f(path);
    // EXPECT, as an ASSERT cannot be used in a function that returns a value. The file is flushed
    // and closed when f goes out of scope at the return.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  }
};

// Takes the list through its life: empty, overfull after nine saves, restored in a new program,
// reordered by a load and shortened when a file has gone.
TEST_F(PresetExchangeTest, TheLastEightPresetsAreRememberedAndAMissingOneSaysSoAndLeaves) {
  StartWith(WithSettings());
  EXPECT_EQ(RecentTexts(), QStringList{QStringLiteral("（无）")});
  for (int i = 1; i <= 9; ++i) {
    dialogs.files = {scratch.filePath(QStringLiteral("p%1").arg(i))};
    program->systemWindow()->SavePreset();
  }
  QStringList expected;
  // Newest first: i = 9 gives "&1 p9.dat" and i = 2 gives "&8 p2.dat". The ninth save has pushed
  // p1 out.
  for (int i = 9; i >= 2; --i) expected << QStringLiteral("&%1 p%2.dat").arg(10 - i).arg(i);
  EXPECT_EQ(RecentTexts(), expected);

  // The next run remembers them.
  program.reset();
  StartWith(WithSettings());
  EXPECT_EQ(RecentTexts(), expected);

  // Loading one moves it to the front; a file that has gone says so and leaves the list.
  Inside(*program).image()[core::CellIndex(1, 0, 40)] += 1;  // so that p4 changes something
  dialogs.answers = {true};
  // Entry 6 is p4, as entry n holds p(10 - n) at this point.
  frame().recentMenu->findChild<QAction*>("RecentPreset6")->trigger();
  // This call also renews the menu. With p4 in front, p9 has moved to entry 2, the one triggered
  // below.
  EXPECT_EQ(RecentTexts().front(), "&1 p4.dat");
  ASSERT_TRUE(QFile::remove(scratch.filePath("p9.dat")));
  dialogs.messages.clear();
  frame().recentMenu->findChild<QAction*>("RecentPreset2")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("预设文件已不存在：\n") + scratch.filePath("p9.dat"));
  // Eight entries less the one that has gone; p1 does not come back to fill the gap.
  EXPECT_EQ(RecentTexts().size(), 7);
  EXPECT_FALSE(RecentTexts().join(' ').contains("p9.dat"));
}

// Copies through the real dialog, then undoes once. Cells of the equaliser must take the source's
// values, the others must keep their own, and a single undo must restore the whole image.
TEST_F(PresetExchangeTest, TheCopyDialogCopiesOneEqualiserAsOneUndoableStep) {
  Start();
  // Each source cell gets its own value, 100 for cell 0 and 101 for cell 1, so a cell copied to a
  // wrong offset is noticed.
  for (int o = 0; o < core::ModeBlockSize; ++o) Inside(*program).image()[core::CellIndex(1, 1, o)] = 100 + o;
  const core::ParamImage before = Inside(*program).image();
  // The dialog as a user fills it: music, from Music 2 to Music 4, the equaliser only.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->objectName() == "ModeCopyDialog") {
        dialog->findChild<QComboBox*>("CopyChannel")->setCurrentIndex(0);
        // The boxes count from zero: index 1 is Music 2 and index 3 is Music 4, the same numbers
        // as the modes in CellIndex below.
        dialog->findChild<QComboBox*>("CopyFrom")->setCurrentIndex(1);
        dialog->findChild<QComboBox*>("CopyTo")->setCurrentIndex(3);
        dialog->findChild<QComboBox*>("CopyPart")->setCurrentIndex(1);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      }
  });
  frame().copyModeItem->trigger();
  for (int o = 0; o < core::ModeBlockSize; ++o) {
    // The equaliser lies in two stretches of the block, cells 0 to 30 and 53 to 63. What lies
    // between and after them belongs to other settings and must stay as it was.
    const bool eq = o <= 30 || (o >= 53 && o <= 63);
    EXPECT_EQ(Inside(*program).image()[core::CellIndex(1, 3, o)], eq ? 100 + o : before[core::CellIndex(1, 3, o)]) << o;
  }
  frame().undoItem->trigger();
  EXPECT_EQ(Inside(*program).image(), before);
  // Group 1 to group 2 is refused even though the mode number is the same.
  EXPECT_FALSE(program->systemWindow()->CopyMode({1, 1, false}, {2, 1, false})) << "another channel";
  EXPECT_TRUE(dialogs.MessageTexts().back().contains(QStringLiteral("只能复制到同一通道的另一个模式")));
}

// Every text of the copy dialog, its refusals and the recent list's empty entry in the language
// shown, so that no text of one language ever shows in the other.
TEST_F(PresetExchangeTest, TheCopyAndImportToolsSpeakTheLanguageShown) {
  StartWith(WithSettings());
  // A high-pass filter and nothing else, so the import finds no peaking filter to use.
  const QString onlyHighPass = Write("hp.txt", "Filter 1: ON HP Fc 30 Hz\n");
  struct Case {
    bool english;
    QString title;
    QStringList labels, channels, parts, recent;
    // Parts of messages only: the first two are compared with the end of the text and the third is
    // looked for anywhere in it.
    QString refused, unchanged, noFilter;
  };
  const Case cases[] = {
      {false, QStringLiteral("复制模式"),
       {QStringLiteral("通道(&C)"), QStringLiteral("从(&F)"), QStringLiteral("到(&T)"), QStringLiteral("复制(&O)")},
       {QStringLiteral("音乐"), QStringLiteral("话筒"), QStringLiteral("效果")},
       {QStringLiteral("整个模式"), QStringLiteral("仅均衡器")},
       {QStringLiteral("（无）")},
       QStringLiteral("：只能复制到同一通道的另一个模式"),
       QStringLiteral("：两者的值已相同，没有任何改变。"),
       QStringLiteral(" 中没有可用于 ")},
      {true, QStringLiteral("Copy mode"),
       {QStringLiteral("&Channel"), QStringLiteral("&From"), QStringLiteral("&To"), QStringLiteral("&Copy")},
       {QStringLiteral("Music"), QStringLiteral("Microphone"), QStringLiteral("Effect")},
       {QStringLiteral("the whole mode"), QStringLiteral("the equaliser only")},
       {QStringLiteral("(none)")},
       QStringLiteral(": a mode is copied onto a mode of its own channel"),
       QStringLiteral(": the two hold the same values already; nothing changed."),
       QStringLiteral("No peaking filter in hp.txt can go into ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "Chinese");
    program->SetEnglishMode(c.english);
    QString title;
    QStringList labels, channels, parts;
    // The lambda fills locals by reference. They are still alive when it runs, since the trigger
    // below waits for the dialog.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->objectName() == "ModeCopyDialog") {
          title = dialog->windowTitle();
          // The labels are found through the form layout by the field they belong to, so a label
          // beside the wrong box is noticed too.
          auto* form = qobject_cast<QFormLayout*>(dialog->layout());
          for (const char* name : {"CopyChannel", "CopyFrom", "CopyTo", "CopyPart"})
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(dialog->findChild<QComboBox*>(name))))
              labels << label->text();
          for (auto [box, texts] : {std::pair{"CopyChannel", &channels}, std::pair{"CopyPart", &parts}}) {
            auto* combo = dialog->findChild<QComboBox*>(box);
            for (int i = 0; i < combo->count(); ++i) *texts << combo->itemText(i);
          }
          // Closes the dialog without copying, so the modes are untouched when the refusals are
          // tried. It also lets the trigger return.
          dialog->reject();
        }
    });
    frame().copyModeItem->trigger();
    // Had the timer found no dialog, the title would still be empty and this would fail.
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(parts, c.parts);
    EXPECT_EQ(RecentTexts(), c.recent);

    dialogs.messages.clear();
    EXPECT_FALSE(program->systemWindow()->CopyMode({1, 1, false}, {2, 1, false}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(c.refused)) << dialogs.messages[0].text.toStdString();
    // The first copy makes the two alike; the second changes nothing and says so.
    program->systemWindow()->CopyMode({1, 1, false}, {1, 2, false});
    dialogs.messages.clear();
    EXPECT_FALSE(program->systemWindow()->CopyMode({1, 1, false}, {1, 2, false}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(c.unchanged)) << dialogs.messages[0].text.toStdString();

    dialogs.messages.clear();
    // Fails without touching the image, so the next language starts from the same cells.
    EXPECT_FALSE(program->systemWindow()->ImportEqFile(onlyHighPass, 1, 0));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(c.noFilter)) << dialogs.messages[0].text.toStdString();
  }
}

// The same text is imported twice, first refused and then accepted, and the result is exported and
// read back. The first filter lies outside the gain range and the second is of a kind that cannot
// be imported, so the question has to report both.
TEST_F(PresetExchangeTest, AnImportKeptToRangeAsksWithBothReportsAndExportReadsBack) {
  Start();
  program->SetEnglishMode(true);
  const core::ParamImage before = Inside(*program).image();
  const QString rew = Write("rew.txt", "Filter 1: ON PK Fc 100 Hz Gain -13.0 dB Q 1.0\nFilter 2: ON HP Fc 30 Hz\n");
  dialogs.files = {rew};
  dialogs.answers = {false};
  frame().importEqItem->trigger();  // the music page is shown: Music-PEQ of Music 1
  ASSERT_EQ(dialogs.questions.size(), 1u);
  const QString question = dialogs.questions[0].text;
  EXPECT_TRUE(question.startsWith("Import into Music 1 · Music-PEQ?")) << question.toStdString();
  EXPECT_TRUE(question.contains("\n  band 1: gain -13 dB → -12.0dB")) << question.toStdString();
  EXPECT_TRUE(question.contains("\n  line 2: HP filters are not supported")) << question.toStdString();
  EXPECT_EQ(Inside(*program).image(), before) << "nothing applied on No";

  // The path is scripted again because the refused import has used it up.
  dialogs.files = {rew};
  dialogs.answers = {true};
  frame().importEqItem->trigger();
  // The gain was brought from -13 to the limit of -12.0 dB, which is stored as 0; the 100 Hz of
  // the filter stand in cell 2.
  EXPECT_EQ(Inside(*program).image()[core::CellIndex(1, 0, 0)], 0);
  EXPECT_EQ(Inside(*program).image()[core::CellIndex(1, 0, 2)], 100);

  // Export, change the bands, import the export: the same cells as before the change.
  const core::ParamImage imported = Inside(*program).image();
  const QString out = scratch.filePath("out.txt");
  dialogs.files = {out};
  frame().exportEqItem->trigger();
  // Cells 0 to 29 are set to a value the import did not leave there, so a cell that the import
  // fails to restore shows in the comparison.
  for (int o = 0; o < 30; ++o) Inside(*program).image()[core::CellIndex(1, 0, o)] = 50;
  dialogs.questions.clear();
  ASSERT_TRUE(program->systemWindow()->ImportEqFile(out, 1, 0));
  // The exported values were within range already, so nothing has to be adjusted and nothing
  // asked.
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_EQ(Inside(*program).image(), imported);
}

// Checks the PDF from outside with pdfinfo and pdftotext, which must both be installed where the
// tests run. The report is made once in Chinese and once in English.
TEST_F(PresetExchangeTest, TheReportIsAPdfOfEveryModeInTheLanguageShown) {
  Start();
  dialogs.files = {scratch.filePath("venue")};
  frame().reportItem->trigger();
  ASSERT_TRUE(QFile::exists(scratch.filePath("venue.pdf"))) << dialogs.MessageTexts().join('\n').toStdString();
  EXPECT_EQ(dialogs.filters.back(), "*.pdf (*.pdf)");
  QProcess info;
  info.start("pdfinfo", {scratch.filePath("venue.pdf")});
  // False also when the tool could not be started, so a missing pdfinfo fails here and not at the
  // page count.
  ASSERT_TRUE(info.waitForFinished(30000));
  // The run of spaces is the column padding of pdfinfo's output and has to match exactly.
  EXPECT_TRUE(info.readAllStandardOutput().contains("Pages:           21"));
  QProcess text;
  // Only page 1 is extracted, and the final "-" sends the text to standard output.
  text.start("pdftotext", {"-f", "1", "-l", "1", scratch.filePath("venue.pdf"), "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString page = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(page.contains(QStringLiteral("系统"))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("面板锁"))) << page.toStdString();

  // The items follow the language, and so does the report.
  EXPECT_EQ(frame().reportItem->text(), QStringLiteral("报告(&R)…"));
  frame().englishItem->trigger();
  // Waits until the language file is in before any text is compared; the checks below expect the
  // English wording at once.
  program->WaitForLanguageFile();
  EXPECT_EQ(frame().reportItem->text(), QStringLiteral("&Report…"));
  EXPECT_EQ(frame().recentMenu->title(), QStringLiteral("R&ecent presets"));
  EXPECT_EQ(frame().copyModeItem->text(), QStringLiteral("Copy &mode…"));
  // This name already ends in ".pdf", while "venue" above got its extension from the command.
  dialogs.files = {scratch.filePath("venue-en.pdf")};
  frame().reportItem->trigger();
  QProcess english;
  english.start("pdftotext", {"-f", "1", "-l", "1", scratch.filePath("venue-en.pdf"), "-"});
  ASSERT_TRUE(english.waitForFinished(30000));
  const QString englishPage = QString::fromUtf8(english.readAllStandardOutput());
  EXPECT_TRUE(englishPage.contains("System") && englishPage.contains("LOCK")) << englishPage.toStdString();
}

}  // namespace
