// Saving and importing presets through the system window, with scripted file dialogs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

#include "ProgramFixture.h"
#include "ProgramInternals.h"
#include "core/Preset.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using testing_support::ProgramFixture;

// Each row pairs a path as typed in the save dialog with the path the preset is written to. Only
// the part after the last dot of the file name gives way, so "a.b.txt" becomes "a.b.dat", and an
// upper-case "DAT" comes out in lower case.
TEST(PresetPath, DatExtensionRule) {
  const struct {
    const char* chosen;
    const char* saved;
  } cases[] = {
      {"/home/u/preset", "/home/u/preset.dat"},
      {"/home/u/preset.DAT", "/home/u/preset.dat"},
      {"/home/u/a.b.txt", "/home/u/a.b.dat"},
      {"/home/u/preset.dat", "/home/u/preset.dat"},
      {"/home/u.v/preset", "/home/u.v/preset.dat"},  // a dot in a folder name is no extension
      {"C:\\presets\\my set", "C:\\presets\\my set.dat"},
  };
  // The chosen path is streamed into the failure text because the rows share one expectation and
  // could not be told apart otherwise.
  for (const auto& c : cases) EXPECT_EQ(ui::PresetPathWithExtension(c.chosen), c.saved) << c.chosen;
}

// The tests script the dialogs before a command and look at what was recorded after it:
// dialogs.files and dialogs.answers go in, while messages, questions and filters come out. Frames
// sent to the processor collect in port.written. The helpers below supply a folder with an awkward
// name, an image whose blocks can be told apart, and a file to save over.
class PresetCommandsTest : public ProgramFixture {
 protected:
  // A folder with a space and Chinese characters in its name, as users have them.
  QString Folder() {
    const QString f = scratch.filePath(QStringLiteral("我的 预设"));
    // mkpath also succeeds when the folder exists already, so a test may call Folder() as often as
    // it needs a path.
    QDir().mkpath(f);
    return f;
  }
  // Fills the live image so that a block that is lost, swapped or sent twice shows up by its
  // value. Block 0 gets 7, block 1 gets 8 and block 20 gets 27.
  void MarkImage() {
    // One value in a cell of every block, different per block, and a negative one.
    for (int number = 0; number < core::BlockTotal; ++number) {
      const auto id = core::UploadBlockId(number);
      // The remainder keeps the offset inside the block whatever its size; the upload test relies
      // on it being cell 37.
      Inside(*program).image()[core::CellIndex(id.group, id.mode, 37 % core::ModeBlockSize)] = 7 + number;
    }
    Inside(*program).image()[core::CellIndex(3, 7, 68)] = -5;
  }
  // at() throws on an index beyond the frames sent, so a missing frame fails the test instead of
  // reading past the end.
  std::vector<std::uint8_t> Block(int index) { return port.written.at(static_cast<std::size_t>(index)); }
  // A file of the folder that a save is to go over; its path.
  QString OldFile(const QString& name) {
    const QString path = Folder() + QLatin1Char('/') + name;
    QFile old(path);
    // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and so does not
    // compile in a function that returns a QString.
    EXPECT_TRUE(old.open(QIODevice::WriteOnly));
    // The text reaches the disk when the QFile is destroyed at the return, before the caller can
    // use the path.
    old.write("old contents");
    return path;
  }
};

// Round trip without a link: mark the image, save it, overwrite it, load the file and compare both
// the cells and a control on the page.
TEST_F(PresetCommandsTest, SavedFileLoadsBackOfflineAndIsShown) {
  Start();
  MarkImage();
  // A copy and not a reference, as the live image is overwritten further down.
  const core::ParamImage saved = Inside(*program).image();
  // No extension is given here, so the ".dat" expected in the message has to come from the save
  // command.
  const QString path = Folder() + QStringLiteral("/设置 1");
  dialogs.files = {path};
  program->systemWindow()->SavePreset();
  EXPECT_EQ(dialogs.filters, QStringList{"*.dat (*.dat)"});
  // ASSERT, because the lines after it index the first message.
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("预设成功保存在") + path + ".dat");
  EXPECT_EQ(dialogs.messages[0].title, "information");
  // A QPlainTextEdit holds one text block per line, so this counts the preset lines on display.
  EXPECT_EQ(program->systemWindow()->presetLines->document()->blockCount(), core::PresetLineCount);

  // Change everything, then import: every block comes back, and the controls show it.
  for (int flat = 0; flat < 4 * core::GroupRowSize; ++flat) Inside(*program).image()[flat] = 1;
  port.written.clear();  // the start-up port check's request
  dialogs.files = {path + ".dat"};
  dialogs.answers = {true};
  program->systemWindow()->LoadPreset();
  EXPECT_FALSE(program->systemWindow()->PresetAborted);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  // The question's first line as always; what would change follows it.
  EXPECT_EQ(dialogs.questions[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("是否下载这个文件：") + path + ".dat");
  for (int number = 0; number < core::BlockTotal; ++number) {
    const auto id = core::UploadBlockId(number);
    // The whole block is compared, not just the marked cell, and ASSERT stops at the first
    // difference instead of reporting each cell.
    for (int j = 0; j < core::ModeBlockSize; ++j) {
      const int flat = core::CellIndex(id.group, id.mode, j);
      ASSERT_EQ(Inside(*program).image()[flat], saved[flat]) << "block " << number << " cell " << j;
    }
  }
  // Off-line: nothing sent, the view refreshed (the music "L/R out Bass" level of mode 0).
  EXPECT_TRUE(port.written.empty());
  // Read from the widget and not from the image: an import that filled the cells but left the page
  // stale would fail here.
  EXPECT_EQ(program->parameterWindow()->findChild<QLineEdit*>("Edit7")->text(), "-11.2dB");
}

// Plays the processor's side of an upload by hand. LoadPreset sends the first block itself; after
// that, each accepted reply followed by one UploadTick brings the next block, until the tick after
// the last reply ends the upload.
TEST_F(PresetCommandsTest, OnlineImportUploadsTheBlocksInOrder) {
  Start();
  MarkImage();
  const QString path = Folder() + "/online.dat";
  // Saved before the image is altered below, so the file keeps the marked values and the live
  // image moves away from them.
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(path.toStdString()), Inside(*program).image()).ok);
  // The processor differs from the file in every block: every block is written.
  for (int number = 0; number < core::BlockTotal; ++number) {
    const auto id = core::UploadBlockId(number);
    // Cell 38 is altered, next to the marked cell 37, so each block differs from the file while
    // its marker still identifies it.
    Inside(*program).image()[core::CellIndex(id.group, id.mode, 38)] += 1;
  }
  // Start() may have left the port open already; it is opened only if it is not.
  ASSERT_TRUE(port.IsOpen() || port.OpenPort());
  Inside(*program).portCheckTimer().Stop();  // on-line as after a download: the start-up check is over
  Inside(*program).link().LinkState = core::LinkOnline;
  // Cleared last, so that the frame counts below start from zero.
  port.written.clear();

  dialogs.files = {path};
  dialogs.answers = {true};
  program->systemWindow()->LoadPreset();
  EXPECT_TRUE(Inside(*program).uploadTimer().IsActive());
  EXPECT_TRUE(frame().IsShown(core::ChildWindow::Link));
  // The reply that lets the upload go on. Without it the tick would have no accepted block to
  // follow up.
  const auto accept = [this] { port.Deliver({0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1}); };
  for (int number = 0; number < core::BlockTotal; ++number) {
    // Exactly one new frame per round: 1 before any tick, 2 after the first. ASSERT keeps
    // Block(number) below within the frames sent.
    ASSERT_EQ(port.written.size(), static_cast<std::size_t>(number + 1));
    const auto id = core::UploadBlockId(number);
    EXPECT_EQ(Block(number)[3], id.group);
    EXPECT_EQ(Block(number)[2], id.mode);
    // Five bytes precede the cells and each cell takes two, so cell 37 starts at byte 79 and its
    // low byte is byte 80. The markers run from 7 to 27 and fit in that one byte.
    EXPECT_EQ(Block(number)[5 + 2 * 37 + 1], 7 + number) << "the file's value goes out";
    accept();
    // Called directly instead of waiting for the timer, so the test does not depend on real time.
    Inside(*program).linkControl()->UploadTick();
  }
  EXPECT_FALSE(Inside(*program).uploadTimer().IsActive());
  EXPECT_FALSE(frame().IsShown(core::ChildWindow::Link));
  EXPECT_EQ(port.written.size(), 21u) << "the final refresh sends nothing";
}

// The counterpart of the full upload: with a single cell changed, only the block that holds it may
// be sent, and the image must still end up equal to the file.
TEST_F(PresetCommandsTest, OnlineImportOfAFileThatDiffersInOneBlockWritesThatBlock) {
  Start();
  MarkImage();
  core::ParamImage file = Inside(*program).image();
  // Three steps on this cell are the 3 dB of the question below, from -90.0dB to -87.0dB.
  file[core::CellIndex(2, 4, 50)] += 3;  // MIC 5, Noise Gate
  const QString path = Folder() + "/one.dat";
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(path.toStdString()), file).ok);
  ASSERT_TRUE(port.IsOpen() || port.OpenPort());
  Inside(*program).portCheckTimer().Stop();
  Inside(*program).link().LinkState = core::LinkOnline;
  port.written.clear();

  dialogs.files = {path};
  dialogs.answers = {true};
  // Set before the load, as the question's wording is compared in English.
  program->SetEnglishMode(true);
  program->systemWindow()->LoadPreset();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(dialogs.questions[0].text.endsWith("It changes 1 value:\n  MIC 5 · Noise Gate: -90.0dB → -87.0dB"))
      << dialogs.questions[0].text.toStdString();
  ASSERT_EQ(port.written.size(), 1u);
  // Number and id are converted there and back, so the frame check also covers that the two
  // conversions agree.
  const auto id = core::UploadBlockId(core::UploadBlockNumber({2, 4}));
  EXPECT_EQ(Block(0).size(), core::BlockFrameSize);
  EXPECT_EQ(Block(0)[3], id.group);
  EXPECT_EQ(Block(0)[2], id.mode);
  port.Deliver({0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1});
  // One reply and one tick have to be enough to finish, since no second block is waiting.
  Inside(*program).linkControl()->UploadTick();
  EXPECT_FALSE(Inside(*program).uploadTimer().IsActive());
  EXPECT_EQ(port.written.size(), 1u) << "one block, and the end of the upload sends nothing";
  EXPECT_EQ(Inside(*program).image(), file);
}

// Runs one load per row of a table and demands the same outcome from each: the load counts as
// aborted, the image is as before, nothing is sent and no upload starts. Rows differ in the
// messages and in whether the question is reached.
TEST_F(PresetCommandsTest, RefusedOrCancelledLoadsChangeNothing) {
  Start();
  MarkImage();
  const core::ParamImage before = Inside(*program).image();
  const QString good = Folder() + "/good.dat";
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(good.toStdString()), Inside(*program).image()).ok);
  core::ParamImage changed = before;
  // One differing cell is enough to make the load ask; an identical file would end before the
  // question and "answered No" would test nothing.
  changed[core::CellIndex(1, 2, 40)] += 1;
  const QString other = Folder() + "/other.dat";
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(other.toStdString()), changed).ok);

  // A wrong header, refused before the question.
  std::vector<std::string> lines = core::BuildPresetLines(before);
  lines[0] = core::EncodePresetLine("DS521 253");
  const QString wrong = Folder() + "/wrong.dat";
  ASSERT_TRUE(core::WritePresetFile(core::PathFromUtf8(wrong.toStdString()), lines).ok);
  // A damaged one: a data line taken out.
  lines = core::BuildPresetLines(before);
  // The lines that remain are well formed one by one; the finding expected for this file is about
  // the count its last line gives.
  lines.erase(lines.begin() + 100);
  const QString damaged = Folder() + "/damaged.dat";
  ASSERT_TRUE(core::WritePresetFile(core::PathFromUtf8(damaged.toStdString()), lines).ok);
  // Not one: a line that is not hexadecimal, and a data line that is no pair of numbers.
  const QString foreign = Folder() + "/notes.dat";
  {
    // The inner scope closes the file, so its text is on disk before a load reads it.
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("shopping list\r\n");
  }
  lines = core::BuildPresetLines(before);
  lines[784] = core::EncodePresetLine("17");
  const QString broken = Folder() + "/broken.dat";
  ASSERT_TRUE(core::WritePresetFile(core::PathFromUtf8(broken.toStdString()), lines).ok);

  struct Case {
    // Besides naming the case in failures, its first letter selects the title check at the end of
    // the loop, so renaming a case can switch that check on or off.
    const char* what;
    QString file;  // empty: the dialog is cancelled
    // Scripted in each case, even where no question is expected; the question count shows whether
    // it was asked for.
    bool answer;
    bool english;
    // The complete list of message texts, compared as a whole, so an extra message fails as well
    // as a missing one.
    QStringList messages;
    int questions;
    QString detail = {};  // the reader's finding, shown on request
  } cases[] = {
      {"cancel", {}, true, false, {}, 0},
      {"wrong header", wrong, true, false, {QStringLiteral(" 文件格式错误")}, 0, "header numbers"},
      {"answered No", other, false, false, {}, 1},
      // The processor holds the file already: nothing to ask about, nothing written.
      {"the same settings", good, true, false, {good + QStringLiteral("\n处理器已是这些设置，未写入任何内容。")}, 0},
      {"the same settings, in English", good, true, true,
       {good + "\nThe processor already holds these settings: nothing was written."}, 0},
      // Read and checked whole before the question.
      {"damaged", damaged, true, false, {QStringLiteral("数据文件损坏!")}, 0, "the last line counts 1455"},
      {"damaged, in English", damaged, true, true, {"Data file is corrupted!"}, 0, "the last line counts 1455"},
      {"foreign", foreign, true, false, {QStringLiteral("“notes.dat”不是本处理器的预设，或已损坏")}, 0, "line 1"},
      {"foreign, in English", foreign, true, true, {"“notes.dat” is not a preset of this processor, or is damaged"}, 0,
       "line 1"},
      {"a data line that is no number", broken, true, false, {QStringLiteral("“broken.dat”不是本处理器的预设，或已损坏")}, 0,
       "line 785: \"17\" is not two numbers"},
  };
  ASSERT_TRUE(port.IsOpen() || port.OpenPort());
  // On-line on purpose: a load that got through would send frames, which gives the check for an
  // empty port its meaning.
  Inside(*program).link().LinkState = core::LinkOnline;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.messages.clear();
    dialogs.questions.clear();
    port.written.clear();
    if (!c.file.isEmpty()) dialogs.files = {c.file};
    // Assigned and not appended, so an answer that the previous case left unused cannot slip into
    // this one.
    dialogs.answers = {c.answer};
    program->SetEnglishMode(c.english);
    program->systemWindow()->LoadPreset();
    EXPECT_TRUE(program->systemWindow()->PresetAborted);
    EXPECT_EQ(dialogs.MessageTexts(), c.messages);
    EXPECT_EQ(static_cast<int>(dialogs.questions.size()), c.questions);
    // Since no case may alter the image, the cases do not build on one another and one copy serves
    // for the whole table.
    EXPECT_EQ(Inside(*program).image(), before);
    EXPECT_TRUE(port.written.empty());
    EXPECT_FALSE(Inside(*program).uploadTimer().IsActive());
    // Picks the two "damaged" cases, the only names that begin with a d.
    if (c.messages.size() == 1 && c.what[0] == 'd') {
      EXPECT_EQ(dialogs.messages[0].title, "Audio Effect");
    }
    if (!c.detail.isEmpty()) {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_TRUE(dialogs.messages[0].detail.contains(c.detail)) << dialogs.messages[0].detail.toStdString();
      // The finding belongs in the detail alone; the text the user sees first must not carry it.
      EXPECT_FALSE(dialogs.messages[0].text.contains(c.detail)) << "the detail only on request";
    }
  }
}

// Saves from the menu while the working windows are still unbuilt, and checks that the command
// neither needs them nor builds them on the way.
TEST_F(PresetCommandsTest, TheMenusSaveNeedsNoWorkingWindow) {
  // Built later and not shown yet: neither the parameter nor the system window exists.
  program = std::make_unique<ui::Program>(port, dialogs, Options({"COM1"}, /*workingWindowsLater=*/true));
  // Checks the precondition first: with a system window present the rest would prove nothing.
  ASSERT_EQ(program->systemWindow(), nullptr);
  const QString path = Folder() + QStringLiteral("/菜单");
  dialogs.files = {path};
  program->mainFrame()->savePresetItem->trigger();
  EXPECT_EQ(program->systemWindow(), nullptr);
  EXPECT_EQ(program->parameterWindow(), nullptr);
  ASSERT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("预设成功保存在") + path + ".dat"});
  core::ParamImage back;
  ASSERT_TRUE(core::ReadPresetFile(core::PathFromUtf8((path + ".dat").toStdString()), back).ok());
  // Compared as preset lines, so what counts is the content that a preset file carries.
  EXPECT_EQ(core::BuildPresetLines(back), core::BuildPresetLines(Inside(*program).image()));
}

// Follows one file through the menu: load it without working windows, find it in the recent list
// and the undo text, build the windows over it, then load it again from the list and refuse.
TEST_F(PresetCommandsTest, TheMenusLoadNeedsNoWorkingWindowAndFillsTheRecentList) {
  program = std::make_unique<ui::Program>(port, dialogs, Options({"COM1"}, /*workingWindowsLater=*/true));
  core::ParamImage file = program->session()->image();
  file[core::CellIndex(1, 2, 40)] += 1;
  file[core::CellIndex(1, 2, 0)] = core::GainDefault + 25;  // an equaliser gain: +2.5 dB
  const QString path = Folder() + QStringLiteral("/菜单.dat");
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(path.toStdString()), file).ok);
  dialogs.files = {path};
  dialogs.answers = {true};
  program->mainFrame()->loadPresetItem->trigger();
  EXPECT_EQ(program->systemWindow(), nullptr);
  EXPECT_EQ(program->parameterWindow(), nullptr);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(program->session()->image(), file);
  // The list holds absolute paths, so the expected entry is made absolute too.
  EXPECT_EQ(program->settings()->RecentPresets(), QStringList{QFileInfo(path).absoluteFilePath()});
  // The undo step is named after the file alone, without its folder.
  EXPECT_EQ(program->session()->history().UndoText(false), QStringLiteral("撤销 预设“菜单.dat”").toStdString());

  // Built afterwards, the windows show the file: the equaliser defaults of their creation do
  // not overwrite it.
  program->BuildWorkingWindows();
  EXPECT_EQ(program->session()->image(), file);

  // From the recent list, answered No: nothing more, the list as it was.
  dialogs.answers = {false};
  // The file is changed once more on disk, because a file equal to the image would be reported as
  // already held and no question would come up.
  file[core::CellIndex(1, 2, 40)] += 1;
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(path.toStdString()), file).ok);
  // The menu is brought up to date before its first entry is looked up by name.
  program->mainFrame()->RefreshRecentMenu();
  QAction* recent = program->mainFrame()->findChild<QAction*>("RecentPreset1");
  ASSERT_NE(recent, nullptr);
  recent->trigger();
  // The questions were not cleared in between: one comes from the first load and one from this.
  EXPECT_EQ(dialogs.questions.size(), 2u);
  // The file is one step ahead of the image, and after the No it has to stay so.
  EXPECT_NE(program->session()->image(), file);
  EXPECT_EQ(program->settings()->RecentPresets().size(), 1);
}

TEST_F(PresetCommandsTest, SavingOverAFileAndFailingToSave) {
  Start();
  const QString path = OldFile("over.dat");

  dialogs.files = {path};
  program->systemWindow()->SavePreset();
  core::ParamImage loaded;
  // That the file now reads as a preset shows that the old text was replaced, not merely added to.
  EXPECT_TRUE(core::ReadPresetFile(core::PathFromUtf8(path.toStdString()), loaded).ok());

  // A folder that does not exist: the system's reason, no success message.
  dialogs.messages.clear();
  // Folder() creates only itself; "missing" below it stays absent and the save cannot open its
  // file.
  dialogs.files = {Folder() + "/missing/x.dat"};
  program->systemWindow()->SavePreset();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].kind, ui::MessageKind::Error);
  EXPECT_FALSE(dialogs.messages[0].text.startsWith(QStringLiteral("预设成功保存在")));

  // Cancelled: nothing written, nothing shown.
  dialogs.messages.clear();
  // No new path is scripted and the failed save has used up the last one, which is how a cancelled
  // dialog is played here.
  program->systemWindow()->SavePreset();
  EXPECT_TRUE(dialogs.messages.empty());
}

// On POSIX systems, renaming a new file over an old one asks for write permission on the folder,
// not on the file. The file's own permissions therefore have to be honoured for this save to be
// refused.
TEST_F(PresetCommandsTest, AReadOnlyPresetIsNotReplaced) {
  Start();
  const QString path = OldFile("locked.dat");
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  dialogs.files = {path};
  program->systemWindow()->SavePreset();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].kind, ui::MessageKind::Error);
  EXPECT_TRUE(dialogs.messages[0].text.contains("Permission denied")) << dialogs.messages[0].text.toStdString();
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // A refused save must leave the old contents whole, so the error message alone is not enough.
  EXPECT_EQ(kept.readAll(), "old contents");
}

// Both files must be turned down by their kind or size before their contents are read. Opening a
// FIFO for reading blocks until a writer appears, which would hang the window, so a second thread
// stands by to end such a wait and turn it into a failure.
TEST_F(PresetCommandsTest, AFifoOrAHugeFileIsRefusedBeforeTheQuestion) {
  Start();
  MarkImage();
  const core::ParamImage before = Inside(*program).image();
  const QString huge = Folder() + "/huge.dat";
#ifndef Q_OS_WIN
  const QString fifo = Folder() + "/fifo.dat";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
#endif
  {
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 100 << 20 is 104857600, the byte count expected in the message below.
    ASSERT_TRUE(big.resize(100 << 20));  // sparse
  }
  const struct {
    QString file;
    QString reason;
  } cases[] = {
#ifndef Q_OS_WIN
      {fifo, "FIFO"},
#endif
      {huge, "104857600 bytes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    dialogs.messages.clear();
    dialogs.files = {c.file};
    dialogs.answers = {true};
    // A read that blocked the window thread on the FIFO is released after a while and fails.
    std::atomic<bool> done{false}, released{false};
    std::thread watchdog([&] {
      // At most 200 waits of 100 ms, about 20 seconds; once the load has returned, the watchdog
      // ends at its next look.
      for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (done) return;
      released = true;
#ifndef Q_OS_WIN
      // Opening the write end lets a reader blocked on the FIFO go on, and closing it gives that
      // reader an end of file. O_NONBLOCK keeps the watchdog from blocking in turn when there is
      // no reader.
      const int fd = ::open(QFile::encodeName(c.file).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
#endif
    });
    program->systemWindow()->LoadPreset();
    done = true;
    // Joined before the first ASSERT: an early return with the thread still joinable would
    // terminate the program, and the thread uses locals of this round by reference.
    watchdog.join();
    EXPECT_FALSE(released) << "the read blocked";
    EXPECT_TRUE(program->systemWindow()->PresetAborted);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(c.file + "\n"));
    EXPECT_TRUE(dialogs.messages[0].text.contains(c.reason)) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(Inside(*program).image(), before);
  }
}

// No path is scripted, so both dialogs end as cancelled and no file is touched; the recorded
// filters show that each button got as far as its dialog.
TEST_F(PresetCommandsTest, SystemPageButtonsRunTheCommands) {
  Start();
  program->parameterWindow()->SavePresetButton()->click();
  program->parameterWindow()->LoadPresetButton()->click();
  EXPECT_EQ(dialogs.filters.size(), 2) << "both buttons opened their dialog";
}

}  // namespace
