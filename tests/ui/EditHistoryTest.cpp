// Undo and redo of every kind of edit on the processor, the A/B comparison, the question about
// off-line edits after a download, and values outside a control's range.
#include <QAbstractSlider>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QStatusBar>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "ProgramFixture.h"
#include "ProgramInternals.h"
#include "core/Catalogue.h"
#include "core/Preset.h"
#include "core/session/Session.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SessionPresenter.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using Frame = std::pair<int, int>;
using Frames = std::vector<Frame>;


// The processor at the other end of the fake port, in the tests of what does not reach it: its
// memory, its download (which can pause before a block) and its acceptance of uploaded blocks
// (which can fall silent after some).
struct FakeProcessor {
  explicit FakeProcessor(testing_support::FakeSerialPort& p) : port(p) {}
  testing_support::FakeSerialPort& port;
  core::ParamImage memory;
  core::ParamImage factory;  // what "System Reset" brings back
  int holdBefore = -1;    // the download waits before sending this block
  int acceptBlocks = -1;  // uploaded blocks still accepted; -1 without end
  int next = -1;          // the block the download sends next, -1 none

  // Answers everything written since the last call, as the processor does; the frames are
  // taken off the port's record.
  void Serve() {
    while (!port.written.empty()) {
      const std::vector<std::uint8_t> f = port.written.front();
      port.written.erase(port.written.begin());
      if (f.size() == core::BlockFrameSize && f[1] == core::BlockToDevice) {
        if (acceptBlocks == 0) continue;  // silent
        if (acceptBlocks > 0) --acceptBlocks;
        for (int j = 0; j < core::ModeBlockSize; ++j)
          memory[core::CellIndex(f[3], f[2], j)] = f[5 + 2 * j] * 256 + f[6 + 2 * j];
        port.Deliver({0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1});
        continue;
      }
      if (f.size() != core::CommandFrameSize) continue;
      const int address = f[2] * 256 + f[3], value = f[4] * 256 + f[5];
      if (address == core::ConnectAddress && value == 1) {
        next = 0;
        SendBlock();
      } else if (address == core::FlowAddress) {
        if (value == 1 && next >= 0) {
          ++next;
          SendBlock();
        }
      } else if (address == 0x0008 && value == 1) {
        memory = factory;  // "System Reset"
      } else if (address != core::ConnectAddress) {
        const int group = address >> 8;
        const int mode = group == 0 ? 0 : memory.Cell(0, 0, core::ModeSelectorOffset[group]);
        memory[core::CellIndex(group, mode, address & 0xFF)] = value;
      }
    }
  }
  void Resume() {
    holdBefore = -1;
    SendBlock();
    Serve();
  }
  void SendBlock() {
    if (next >= core::BlockTotal) next = -1;
    if (next < 0 || next == holdBefore) return;
    const core::BlockId id = core::UploadBlockId(next);
    const auto frame = core::MakeBlockFrame(core::BlockFromDevice, memory, id.group, id.mode);
    port.Deliver({frame.begin(), frame.end()});
  }
};

class EditHistoryTest : public testing_support::ProgramFixture {
 protected:
  void SetUp() override {
    Start();
    Inside(*program).portCheckTimer().Stop();  // the start-up check is over
    // A room's settings: two music gains off 0 dB, the high-pass on, a volume under its limit.
    Set(0x0100, 100);
    Set(0x0106, 150);
    Set(0x011E, 50);
    Set(0x000E, 40);
    Set(0x0010, 60);
    Inside(*program).params().RefreshView(0);
    history().Clear();
  }

  void Set(std::uint16_t address, std::int32_t value) {
    Inside(*program).image()[Inside(*program).params().CellOf(address)] = value;
  }
  std::int32_t Stored(std::uint16_t address) const { return Inside(*program).params().Value(address); }
  core::SessionHistory& history() { return program->session()->history(); }
  ui::ParameterWindow& window() { return *program->parameterWindow(); }
  template <class T>
  T* W(const char* name) {
    T* w = window().Control<T>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static std::uint16_t AddressOf(const char* control) { return ui::FindParamByControl(control)->address; }

  void GoOnline() {
    if (!port.IsOpen()) {
      ASSERT_TRUE(port.OpenPort());
    }
    Inside(*program).link().LinkState = core::LinkOnline;
    port.written.clear();
  }
  void GoOffline() { Inside(*program).link().LinkState = core::LinkOffline; }

  // Value frames written since the last call; block frames are counted apart.
  Frames Sent() {
    Frames frames;
    for (const auto& bytes : port.written) {
      if (bytes.size() == core::BlockFrameSize) {
        blocks.push_back(core::UploadBlockNumber({bytes[3], bytes[2]}));
        continue;
      }
      EXPECT_EQ(bytes.size(), core::CommandFrameSize);
      EXPECT_EQ(bytes[1], core::CmdWriteValue);
      EXPECT_EQ(bytes[6], core::Checksum(bytes.data(), 6));
      frames.emplace_back(bytes[2] * 256 + bytes[3], bytes[4] * 256 + bytes[5]);
    }
    port.written.clear();
    return frames;
  }
  // Answers every block written so far "stored", as the processor does, until the upload ends.
  void AcceptUpload() {
    for (int i = 0; i < core::BlockTotal && Inside(*program).uploadTimer().IsActive(); ++i) {
      port.Deliver({0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1});
      Inside(*program).linkControl()->UploadTick();
    }
  }

  // Mouse on the chart, in the chart's pixels.
  void ChartMouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, pos, window().Chart()->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(window().Chart(), &event);
  }
  void DragMusicBand(int index, double hz, double db) {
    ui::ChartWidget& chart = *window().Chart();
    ui::ChartSeries& markers = *chart.Series("MusicSeries2");
    const QPointF from(chart.XPixel(markers.X(index)), chart.YPixel(markers.Y(index)));
    ChartMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QPointF mid(chart.XPixel(eq::FreqToX(hz / 2)), chart.YPixel(db / 2));
    const QPointF to(chart.XPixel(eq::FreqToX(hz)), chart.YPixel(db));
    ChartMouse(QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton);
    ChartMouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    ChartMouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // Types into a value edit as the user does and leaves it with Enter.
  void Type(const char* edit, const QString& text) {
    auto* e = W<ui::HintEdit>(edit);
    window().Equaliser().OnValueEditClicked(e);
    port.written.clear();  // the click sends the unchanged value again
    e->setText(text);
    QChar enter('\r');
    window().Equaliser().OnValueEditKey(e, enter);
  }

  std::vector<int> blocks;

  // The block cells where the image and the processor differ.
  int CellsWrong(const core::ParamImage& memory) const {
    return static_cast<int>(core::CellDiff::Between(Inside(*program).image(), memory).size());
  }
  // Whether every control shows the image: a refresh then changes none of them.
  bool WindowShowsImage() {
    const auto shown = [this] {
      QStringList all;
      for (auto* e : window().findChildren<QLineEdit*>()) all << e->objectName() + "=" + e->text();
      for (auto* b : window().findChildren<QAbstractSlider*>()) all << b->objectName() + "=" + QString::number(b->value());
      for (auto* b : window().findChildren<ui::Stepper*>()) all << b->objectName() + "=" + QString::number(b->Position());
      for (auto* b : window().findChildren<QAbstractButton*>()) all << b->objectName() + "=" + b->text() + QString::number(b->isChecked());
      return all;
    };
    const QStringList before = shown();
    Inside(*program).params().RefreshView(0);
    return shown() == before;
  }
  // On-line with the processor's settings read, as after a connect.
  void ConnectTo(FakeProcessor& processor) {
    port.written.clear();
    dialogs.messages.clear();
    Inside(*program).linkControl()->ConnectAction();
    processor.Serve();
  }
};

// Each kind of edit is one step; undo and redo restore the image and send exactly the frames
// that restore the processor, and the refreshes they run add no step and no frame.
TEST_F(EditHistoryTest, EveryKindOfEditIsUndoneAndRedoneOnTheProcessor) {
  GoOnline();
  struct Case {
    const char* name;
    std::function<void()> edit;
    Frames undo;
    Frames redo;
  };
  const std::uint16_t lock = AddressOf("RzButton21"), subPhase = AddressOf("RzButton3");
  const std::uint16_t balance = AddressOf("LRTrackBar"), level = AddressOf("UpDown7");
  const std::uint16_t threshold = AddressOf("RzTrackBar40");
  const Case cases[] = {
      {"stepper", [&] { W<ui::Stepper>("UpDown7")->ArrowClick(ui::StepDirection::Up); }, {{level, 0}}, {{level, 1}}},
      {"value slider", [&] { W<ui::TrackBar>("RzTrackBar40")->setValue(30); }, {{threshold, 0}}, {{threshold, 30}}},
      {"balance", [&] { W<ui::TrackBar>("LRTrackBar")->setValue(70); }, {{balance, 0}}, {{balance, 70}}},
      // The lowered limit pulls the volume down with it: one step for both.
      {"limit",
       [&] { W<ui::TrackBar>("MusicLimitBar")->setValue(30); },
       {{0x000E, 40}, {0x0010, 60}},
       {{0x000E, 30}, {0x0010, 30}}},
      {"OFF/ON pair", [&] { W<QPushButton>("RzButton21")->click(); }, {{lock, 0}}, {{lock, 1}}},
      {"phase", [&] { W<QPushButton>("RzButton3")->click(); }, {{subPhase, 0}}, {{subPhase, 1}}},
      {"input", [&] { W<QRadioButton>("RzRadioButton3")->click(); }, {{0x0009, 0}}, {{0x0009, 2}}},
      {"mode", [&] { W<ui::Stepper>("UpDown35")->ArrowClick(ui::StepDirection::Up); }, {{0x0017, 0}}, {{0x0017, 1}}},
      {"typed gain", [&] { Type("RzEdit3", "6"); }, {{0x0106, 150}}, {{0x0106, 180}}},
      {"band bypass", [&] { W<QCheckBox>("CheckBox11")->click(); }, {{0x0136, 0}}, {{0x0136, 1}}},
      {"EQ Reset",
       [&] { window().EqResetButton()->click(); },
       {{0x0100, 100}, {0x0106, 150}, {0x011E, 50}},
       {{0x0100, 120}, {0x0106, 120}, {0x011E, 20}}},
      // Band 7 from 1000 Hz, 0 dB to 2000 Hz, +6 dB through a point between: one step.
      {"drag",
       [&] { DragMusicBand(6, 2000.2, 6.2); },
       {{0x0114, 1000}, {0x0112, 120}},
       {{0x0114, 2000}, {0x0112, 180}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::ParamImage before = Inside(*program).image();
    const int steps = static_cast<int>(history().Index());
    c.edit();
    history().CloseStep();
    const core::ParamImage after = Inside(*program).image();
    EXPECT_EQ(static_cast<int>(history().Index()), steps + 1) << "one step";
    Sent();

    history().Undo();
    EXPECT_EQ(Inside(*program).image(), before);
    EXPECT_EQ(Sent(), c.undo);
    history().Redo();
    EXPECT_EQ(Inside(*program).image(), after);
    EXPECT_EQ(Sent(), c.redo);
    EXPECT_EQ(static_cast<int>(history().Index()), steps + 1) << "the refreshes added no step";
    EXPECT_EQ(static_cast<int>(history().StepCount()), steps + 1);
    EXPECT_TRUE(blocks.empty());
    history().Undo();
    Sent();
  }
  // The controls follow: after the undo of the mode and of the typed gain, mode 1 and +3.0 dB.
  EXPECT_EQ(Inside(*program).params().CurrentMode[1], 0);
  EXPECT_EQ(W<QLineEdit>("RzEdit3")->text(), "3.0dB");
  EXPECT_EQ(W<ui::TrackBar>("RzTrackBar3")->value(), 150);
}

TEST_F(EditHistoryTest, EditMenuNamesTheStepAndIsGreyWhenThereIsNothing) {
  ui::MainFrame& f = frame();
  f.RefreshEditCommands();
  EXPECT_FALSE(f.undoItem->isEnabled());
  EXPECT_FALSE(f.redoItem->isEnabled());
  EXPECT_EQ(f.undoItem->text(), QStringLiteral("撤销"));
  EXPECT_EQ(f.undoItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(f.redoItem->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));

  Type("RzEdit3", "6");
  f.undoItem->trigger();
  EXPECT_EQ(Stored(0x0106), 150);
  EXPECT_FALSE(f.undoItem->isEnabled());
  EXPECT_TRUE(f.redoItem->isEnabled());
  EXPECT_EQ(f.redoItem->text(), QStringLiteral("重做 Music-PEQ 第 3 段 增益"));
  f.SwitchLanguage(f.englishItem);
  EXPECT_EQ(f.editMenu->title(), "&Edit");
  EXPECT_EQ(f.redoItem->text(), "Redo Music-PEQ band 3 gain");
  f.redoItem->trigger();
  EXPECT_EQ(Stored(0x0106), 180);
  EXPECT_EQ(f.undoItem->text(), "Undo Music-PEQ band 3 gain");

  DragMusicBand(6, 2000.2, 6.2);
  f.RefreshEditCommands();
  EXPECT_EQ(f.undoItem->text(), "Undo Music-PEQ band 7");
  window().EqResetButton()->click();
  f.RefreshEditCommands();
  EXPECT_EQ(f.undoItem->text(), "Undo EQ Reset");

  // A new edit still being gathered (a stepper held down): it is what Undo takes back, and it
  // ends what could be redone.
  f.undoItem->trigger();
  f.RefreshEditCommands();
  ASSERT_TRUE(f.redoItem->isEnabled());
  history().BeginGesture();
  W<ui::Stepper>("UpDown7")->ArrowClick(ui::StepDirection::Up);
  f.RefreshEditCommands();
  EXPECT_FALSE(f.redoItem->isEnabled());
  EXPECT_TRUE(f.undoItem->isEnabled());
  EXPECT_EQ(f.undoItem->text(), "Undo") << "not the step before it";
  history().EndGesture();
}

// A step is named after the control the user moved, in the language shown, and follows a
// switch of the language.
// A page served on the window's session edits through Session::SetParam and undoes through
// Session::Undo: one history with the window's, whichever side made the step or undoes it.
TEST_F(EditHistoryTest, APagesEditAndTheWindowsShareOneHistory) {
  GoOnline();
  ui::MainFrame& f = frame();
  f.SwitchLanguage(f.englishItem);
  core::Session& session = *program->session();
  const std::uint16_t threshold = AddressOf("RzTrackBar40");

  session.SetParam(0x0106, 180);  // Music-PEQ band 3 gain, as a page sets it
  EXPECT_EQ(Sent(), (Frames{{0x0106, 180}}));
  // On the window's session a step ends once control is back in the event loop.
  QTRY_VERIFY_WITH_TIMEOUT(!session.history().StepOpen(), 10000);
  ASSERT_TRUE(f.undoItem->isEnabled());
  EXPECT_EQ(f.undoItem->text(), "Undo Music-PEQ band 3 gain");
  f.undoItem->trigger();
  EXPECT_EQ(Stored(0x0106), 150);
  EXPECT_EQ(Sent(), (Frames{{0x0106, 150}}));
  EXPECT_EQ(W<ui::TrackBar>("RzTrackBar3")->value(), 150) << "the window shows the undone value";
  EXPECT_EQ(f.redoItem->text(), "Redo Music-PEQ band 3 gain");

  // The window's slider; its step ends once control is back in the event loop. Another front
  // end on the session (a page) hears the stored value.
  struct Page : core::ISessionObserver {
    void ValueStored(std::uint16_t address, std::int32_t value) override { stored.emplace_back(address, value); }
    Frames stored;
  } page;
  session.AddObserver(page);
  W<ui::TrackBar>("RzTrackBar40")->setValue(30);
  session.RemoveObserver(page);
  EXPECT_EQ(Sent(), (Frames{{threshold, 30}}));
  EXPECT_EQ(page.stored, (Frames{{threshold, 30}}));
  EXPECT_TRUE(session.history().StepOpen());
  QTRY_VERIFY_WITH_TIMEOUT(!session.history().StepOpen(), 10000);
  EXPECT_EQ(session.history().UndoText(true), f.undoItem->text().toStdString());
  EXPECT_FALSE(session.history().CanRedo()) << "the new step ends what could be redone";
  session.Undo();  // a page's undo button
  EXPECT_EQ(Stored(threshold), 0);
  EXPECT_EQ(Sent(), (Frames{{threshold, 0}}));
  EXPECT_EQ(W<ui::TrackBar>("RzTrackBar40")->value(), 0);
  EXPECT_FALSE(f.undoItem->isEnabled());
  EXPECT_TRUE(f.redoItem->isEnabled());
  f.redoItem->trigger();
  EXPECT_EQ(Sent(), (Frames{{threshold, 30}}));
}

TEST_F(EditHistoryTest, StepsAreNamedAfterTheMovedControlInTheLanguageShown) {
  struct Case {
    const char* what;
    std::function<void()> edit;
    QString english, chinese;
  };
  const std::string repeat = ui::IdsOf(0x031E).controls[0];
  const Case cases[] = {
      // The lowered limit also pulls the volume down: the step is the limit's.
      {"limit", [&] { W<ui::TrackBar>("MusicLimitBar")->setValue(30); }, "Music Limit Volume",
       QStringLiteral("音乐锁定音量")},
      {"volume", [&] { W<ui::TrackBar>("MusicVolBar")->setValue(20); }, "music volume", QStringLiteral("音乐音量")},
      {"typed Q", [&] { Type("RzEdit23", "2.5"); }, "Music-PEQ band 3 Q", QStringLiteral("Music-PEQ 第 3 段 Q")},
      {"drag", [&] { DragMusicBand(6, 2000.2, 6.2); }, "Music-PEQ band 7", QStringLiteral("Music-PEQ 第 7 段")},
      {"echo repeat", [&] { W<ui::Stepper>(repeat.c_str())->ArrowClick(ui::StepDirection::Up); }, "ECHO-A Repeat",
       QStringLiteral("ECHO-A 重复次数")},
      {"output level", [&] { W<ui::Stepper>("UpDown7")->ArrowClick(ui::StepDirection::Up); }, "L/R out, Bass",
       QStringLiteral("L/R 输出 低音")},
  };
  ui::MainFrame& f = frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.edit();
    history().CloseStep();
    f.SwitchLanguage(f.chineseItem);
    EXPECT_EQ(f.undoItem->text(), QStringLiteral("撤销 ") + c.chinese);
    f.SwitchLanguage(f.englishItem);
    EXPECT_EQ(f.undoItem->text(), "Undo " + c.english);
    f.undoItem->trigger();
    EXPECT_EQ(f.redoItem->text(), "Redo " + c.english);
    f.SwitchLanguage(f.chineseItem);
    EXPECT_EQ(f.redoItem->text(), QStringLiteral("重做 ") + c.chinese);
  }
}

TEST_F(EditHistoryTest, UndoOffLineSendsNothingAndTheHistorySurvivesGoingOnLine) {
  port.written.clear();
  W<ui::TrackBar>("RzTrackBar40")->setValue(30);
  history().CloseStep();
  history().Undo();
  EXPECT_EQ(Stored(AddressOf("RzTrackBar40")), 0);
  EXPECT_TRUE(port.written.empty());
  GoOnline();
  history().Redo();
  EXPECT_EQ(Sent(), (Frames{{AddressOf("RzTrackBar40"), 30}}));
}

TEST_F(EditHistoryTest, PresetLoadIsOneStepUndoneByTheBlocksThatDiffer) {
  core::ParamImage file = Inside(*program).image();
  file[core::CellIndex(1, 0, 0)] = 200;  // music mode 0, the current one
  file[core::CellIndex(3, 6, 5)] = 7;    // effect mode 6
  const QString path = scratch.filePath("room.dat");
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(path.toStdString()), file).ok);
  const core::ParamImage before = Inside(*program).image();
  GoOnline();
  dialogs.files = {path};
  dialogs.answers = {true};
  program->systemWindow()->LoadPreset();
  AcceptUpload();
  EXPECT_EQ(Inside(*program).image(), file);
  Sent();
  blocks.clear();

  history().Undo();
  EXPECT_EQ(Inside(*program).image(), before);
  AcceptUpload();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(blocks, (std::vector<int>{core::UploadBlockNumber({1, 0}), core::UploadBlockNumber({3, 6})}));
  EXPECT_EQ(frame().StatusResultText(), QStringLiteral("设置已写入处理器，共 2 个数据块"));
  blocks.clear();
  history().Redo();
  AcceptUpload();
  Sent();
  EXPECT_EQ(Inside(*program).image(), file);
  EXPECT_EQ(blocks.size(), 2u);
}

// A/B: the copy starts the comparison, a switch sends the cells where the slots differ (frames
// for a few, a block for a whole equaliser) and is undone like any other step.
TEST_F(EditHistoryTest, SwitchingSlotsSendsOnlyTheCellsThatDiffer) {
  GoOnline();
  ui::MainFrame& f = frame();
  EXPECT_FALSE(history().CanSwitch());
  EXPECT_FALSE(f.switchSlotItem->isEnabled());
  f.copySlotButton->click();  // B = A
  EXPECT_TRUE(f.switchSlotItem->isEnabled());
  EXPECT_EQ(f.SlotStatusText(), QStringLiteral("A/B：当前 A，B 已保存"));

  Type("RzEdit3", "6");  // A gets +6 dB on band 3
  W<ui::TrackBar>("RzTrackBar40")->setValue(30);
  history().CloseStep();
  Sent();
  f.slotBButton->click();
  EXPECT_EQ(Sent(), (Frames{{0x0106, 150}, {AddressOf("RzTrackBar40"), 0}}));
  EXPECT_EQ(history().abSlots().Live(), 1);
  EXPECT_TRUE(f.slotBButton->isChecked());
  EXPECT_EQ(W<QLineEdit>("RzEdit3")->text(), "3.0dB");
  f.switchSlotItem->trigger();
  EXPECT_EQ(Sent(), (Frames{{0x0106, 180}, {AddressOf("RzTrackBar40"), 30}}));
  f.slotAButton->click();  // A is live already: nothing happens
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(f.slotAButton->isChecked());

  // A whole equaliser apart goes as its block; undo of the switch comes back the same way.
  for (int band = 0; band < 10; ++band)
    for (int k = 0; k < 3; ++k)
      Inside(*program).params().SendParam(static_cast<std::uint16_t>(0x0100 + 3 * band + k), 40 + k);
  history().CloseStep();
  Sent();
  const core::ParamImage a = Inside(*program).image();
  history().SwitchSlots();
  EXPECT_TRUE(Sent().empty());
  AcceptUpload();
  EXPECT_EQ(blocks, (std::vector<int>{core::UploadBlockNumber({1, 0})}));
  blocks.clear();
  history().Undo();
  AcceptUpload();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Inside(*program).image(), a);
  EXPECT_EQ(blocks, (std::vector<int>{core::UploadBlockNumber({1, 0})}));
  EXPECT_EQ(history().abSlots().Live(), 0);
}

// A download over cells edited off-line asks once; either answer can be undone.
TEST_F(EditHistoryTest, OffLineEditsOverwrittenByADownloadAreAskedAboutBothWays) {
  for (const bool send : {true, false}) {
    SCOPED_TRACE(send ? "send my edits" : "keep the processor's");
    GoOffline();
    Type("RzEdit3", "5");  // 0x0106: 170
    history().CloseStep();
    // The download stores the processor's settings and goes on-line.
    Set(0x0106, 130);
    GoOnline();
    Inside(*program).params().RefreshView(0);
    dialogs.questions.clear();
    dialogs.answers = {send};
    history().OnDownloadFinished();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(static_cast<int>(history().StepCount()), 1) << "the edit's step gone under the download, the answer its own step";
    EXPECT_EQ(Stored(0x0106), send ? 170 : 130);
    EXPECT_EQ(Sent(), (send ? Frames{{0x0106, 170}} : Frames{}));
    history().Undo();
    EXPECT_EQ(Stored(0x0106), send ? 130 : 170);
    EXPECT_EQ(Sent(), (Frames{{0x0106, send ? 130 : 170}}));
    // Answered once: the next download asks nothing.
    history().OnDownloadFinished();
    EXPECT_EQ(dialogs.questions.size(), 1u);
    history().Clear();
  }
  // A download that left every edit as it was asks nothing.
  GoOffline();
  Type("RzEdit3", "4");
  history().CloseStep();
  GoOnline();
  dialogs.questions.clear();
  history().OnDownloadFinished();
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_EQ(static_cast<int>(history().StepCount()), 1) << "the edit's step survives the download";
}

// Edits made while the processor's settings are being read never reached it: the download's end
// asks about them, Yes sends them, No shows the processor's values.
TEST_F(EditHistoryTest, EditsDuringADownloadAreAskedAboutAndSentOrDropped) {
  for (const bool send : {true, false}) {
    SCOPED_TRACE(send ? "Yes" : "No");
    FakeProcessor processor(port);
    processor.memory = Inside(*program).image();
    processor.memory[Inside(*program).params().CellOf(0x0106)] = 130;
    processor.memory[core::CellIndex(3, 0, 0x1E)] = 4;  // ECHO-A Repeat of effect mode 0
    processor.holdBefore = 5;
    ConnectTo(processor);
    ASSERT_TRUE(Inside(*program).downloadTimer().IsActive());
    // Band 3's block (music mode 0) is in, ECHO-A's (effect mode 0) not yet.
    Type("RzEdit3", "5");
    history().CloseStep();
    // The stepper still held down when the download ends: its step closes there.
    history().BeginGesture();
    W<ui::Stepper>(ui::IdsOf(0x031E).controls[0].c_str())->ArrowClick(ui::StepDirection::Up);
    dialogs.questions.clear();
    dialogs.answers = {send};
    processor.Resume();
    ASSERT_EQ(dialogs.MessageTexts(), QStringList{"Connection is successful!"});
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].text.startsWith(QStringLiteral("2 个值没有到达处理器：读取处理器设置时修改 2 个。")))
        << dialogs.questions[0].text.toStdString();
    processor.Serve();
    EXPECT_EQ(CellsWrong(processor.memory), 0);
    EXPECT_EQ(Stored(0x0106), send ? 170 : 130);
    EXPECT_EQ(Inside(*program).image().Cell(3, 0, 0x1E), send ? 1 : 4)
        << "stepped from the 0 shown before its block came";
    EXPECT_TRUE(WindowShowsImage());
    // Undo puts the other side on the processor.
    history().Undo();
    processor.Serve();
    EXPECT_EQ(CellsWrong(processor.memory), 0);
    EXPECT_EQ(Stored(0x0106), send ? 130 : 170);
    // Answered once: the next download asks nothing.
    dialogs.questions.clear();
    ConnectTo(processor);
    EXPECT_TRUE(dialogs.questions.empty());
    history().Clear();
    Set(0x0106, 150);
  }
}

// A download keeps the history, but for the steps whose cells it changed.
TEST_F(EditHistoryTest, TheHistorySurvivesADownloadButForTheStepsItOverwrote) {
  FakeProcessor processor(port);
  processor.memory = Inside(*program).image();
  ConnectTo(processor);
  W<ui::Stepper>("UpDown7")->ArrowClick(ui::StepDirection::Up);  // L/R out, Bass: 1
  history().CloseStep();
  processor.Serve();
  Type("RzEdit3", "5");  // band 3 gain: 170
  history().CloseStep();
  W<QPushButton>("RzButton21")->click();  // LOCK on, then undone: a step to redo
  history().CloseStep();
  history().Undo();
  processor.Serve();
  ASSERT_EQ(CellsWrong(processor.memory), 0);
  ASSERT_EQ(static_cast<int>(history().StepCount()), 3);
  // Someone turns band 3 on the processor's own panel; the next connect reads it.
  processor.memory[Inside(*program).params().CellOf(0x0106)] = 140;
  dialogs.questions.clear();
  ConnectTo(processor);
  EXPECT_TRUE(dialogs.questions.empty()) << "nothing of ours was unsent";
  EXPECT_EQ(Stored(0x0106), 140);
  EXPECT_EQ(static_cast<int>(history().StepCount()), 2) << "the gain's step dropped";
  frame().RefreshEditCommands();
  EXPECT_EQ(frame().undoItem->text(), QStringLiteral("撤销 L/R 输出 低音"));
  EXPECT_EQ(frame().redoItem->text(), QStringLiteral("重做 面板锁"));
  history().Redo();
  history().Undo();
  history().Undo();
  processor.Serve();
  EXPECT_EQ(Stored(AddressOf("UpDown7")), 0);
  EXPECT_EQ(Stored(0x0106), 140) << "the processor's value stays";
  EXPECT_EQ(CellsWrong(processor.memory), 0);
}

// A preset upload or an A/B switch cut halfway (the port lost, or "Time out!") leaves the window
// showing the image; the next connect asks about the part that did not arrive.
TEST_F(EditHistoryTest, ACutUploadIsAskedAboutAtTheNextConnect) {
  struct Case {
    const char* what;
    bool switchSlots;  // else a preset
    bool timeOut;      // else the port is lost
    bool send;
    QString kind;      // how the question names what was cut
    QString held = {};  // how it names the edit made after "Time out!"
    bool english = false;
  };
  const Case cases[] = {
      {"preset, port lost, Yes", false, false, true, QStringLiteral("预设“cut.dat”写入中断")},
      {"preset, time-out, No", false, true, false, QStringLiteral("预设“cut.dat”写入中断"),
       QStringLiteral("“Time out!”之后修改 1 个")},
      {"A/B switch, time-out, Yes, in English", true, true, true, "of an A/B switch whose writing was cut",
       "1 changed after \"Time out!\"; 12 of an A/B switch", true},
      {"A/B switch, port lost, No", true, false, false, QStringLiteral("A/B 切换写入中断")},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcessor processor(port);
    processor.memory = Inside(*program).image();
    ConnectTo(processor);
    ASSERT_EQ(Inside(*program).link().LinkState, core::LinkOnline);
    ++round;
    // Every mode of every channel different in the file (or in the other slot).
    core::ParamImage file = Inside(*program).image();
    for (int number = 1; number < core::BlockTotal; ++number) {
      const core::BlockId id = core::UploadBlockId(number);
      file[core::CellIndex(id.group, id.mode, 0x20)] = 10 * round + number;
    }
    const QString path = scratch.filePath("cut.dat");
    ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(path.toStdString()), file).ok);
    dialogs.files = {path};
    dialogs.answers = {true};
    if (c.switchSlots) {
      frame().copySlotButton->click();
      program->systemWindow()->LoadPreset();  // A becomes the file, written whole
      processor.Serve();
      ASSERT_FALSE(Inside(*program).uploadTimer().IsActive());
      processor.acceptBlocks = 8;
      frame().switchSlotItem->trigger();  // back to the old settings, block by block
    } else {
      processor.acceptBlocks = 7;
      program->systemWindow()->LoadPreset();
    }
    processor.Serve();
    ASSERT_TRUE(Inside(*program).uploadTimer().IsActive());
    const core::ParamImage wanted = Inside(*program).image();
    if (c.timeOut) {
      for (int tick = 0; tick <= core::UploadTickLimit; ++tick) Inside(*program).linkControl()->UploadTick();
      ASSERT_EQ(dialogs.MessageTexts().back(), "Time out!");
      // The processor no longer answers: an edit now waits too, and the status bar says so.
      W<ui::Stepper>("UpDown7")->ArrowClick(ui::StepDirection::Up);
      history().CloseStep();
      EXPECT_TRUE(port.written.empty());
      EXPECT_TRUE(frame().StatusLinkText().contains(QStringLiteral("修改保留到下次连接")));
    } else {
      port.ClosePort();
      Inside(*program).linkControl()->OnPortFailed("gone");
    }
    EXPECT_FALSE(Inside(*program).uploadTimer().IsActive());
    EXPECT_GT(CellsWrong(processor.memory), 0) << "the upload was cut";
    EXPECT_TRUE(WindowShowsImage()) << "the window shows what the image holds";
    const core::ParamImage left = Inside(*program).image();
    EXPECT_EQ(core::CellDiff::Between(wanted, left).size(), c.timeOut ? 1u : 0u);

    dialogs.questions.clear();
    dialogs.answers = {c.send};
    program->SetEnglishMode(c.english);
    processor.acceptBlocks = -1;  // answering again
    ASSERT_TRUE(port.IsOpen() || port.OpenPort());
    ConnectTo(processor);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].text.contains(c.kind)) << dialogs.questions[0].text.toStdString();
    EXPECT_TRUE(dialogs.questions[0].text.contains(c.held)) << dialogs.questions[0].text.toStdString();
    program->SetEnglishMode(false);
    processor.Serve();
    EXPECT_FALSE(Inside(*program).uploadTimer().IsActive());
    EXPECT_EQ(CellsWrong(processor.memory), 0) << "cells wrong";
    if (c.send) {
      EXPECT_EQ(Inside(*program).image(), left) << "every unsent value arrived";
    }
    EXPECT_TRUE(WindowShowsImage());
    history().Clear();
  }
}

// "System Reset" ON asks first, in the language shown. On-line it is one step, undone by writing
// the settings from before it back; off-line it only asks and leaves no step to redo.
TEST_F(EditHistoryTest, SystemResetAsksFirstAndIsOneUndoableStepOnLine) {
  struct Case {
    const char* what;
    bool online;
    bool answer;
    bool english;
  };
  const Case cases[] = {
      {"off-line, No", false, false, false},
      {"off-line, Yes", false, true, true},
      {"on-line, No", true, false, true},
      {"on-line, Yes", true, true, false},
  };
  auto* on = W<ui::ColorButton>("RzButton19");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcessor processor(port);
    processor.memory = Inside(*program).image();
    processor.factory = Inside(*program).image();
    for (int number = 0; number < core::BlockTotal; ++number) {
      const core::BlockId id = core::UploadBlockId(number);
      processor.factory[core::CellIndex(id.group, id.mode, number == 0 ? 0x0C : 0x20)] = 3 + number;
    }
    if (c.online) ConnectTo(processor);
    else GoOffline();
    program->SetEnglishMode(c.english);
    history().Clear();
    const core::ParamImage before = Inside(*program).image();
    const QColor colour = on->Color();
    dialogs.questions.clear();
    dialogs.pauses.clear();
    dialogs.answers = {c.answer};
    port.written.clear();
    on->click();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].text.contains(
        c.english ? QStringLiteral("every mode of every channel returns to the factory settings")
                  : QStringLiteral("每个通道的每个模式都将恢复为出厂设置")))
        << dialogs.questions[0].text.toStdString();
    history().CloseStep();
    if (!c.answer) {
      EXPECT_TRUE(port.written.empty());
      EXPECT_EQ(Inside(*program).image(), before);
      EXPECT_EQ(on->Color(), colour);
      EXPECT_FALSE(history().CanUndo());
      continue;
    }
    if (!c.online) {
      EXPECT_EQ(Stored(0x0008), 1);
      EXPECT_TRUE(port.written.empty());
      EXPECT_TRUE(dialogs.pauses.empty()) << "no reconnect";
      EXPECT_FALSE(history().CanUndo()) << "no step whose redo would reset the processor again";
      EXPECT_EQ(static_cast<int>(history().StepCount()), 0);
      continue;
    }
    dialogs.answers = {};
    // The window does not wait the processor's second: the session's timer does.
    EXPECT_TRUE(dialogs.pauses.empty());
    ASSERT_TRUE(Inside(*program).reconnectTimer().IsActive());
    processor.Serve();  // the reset
    program->session()->ReconnectTick();  // the second has passed
    processor.Serve();  // the processor read back
    EXPECT_FALSE(Inside(*program).reconnectTimer().IsActive());
    EXPECT_EQ(dialogs.pauses, std::vector<int>({100}));
    EXPECT_EQ(CellsWrong(processor.factory), 0);
    ASSERT_EQ(static_cast<int>(history().StepCount()), 1);
    frame().RefreshEditCommands();
    EXPECT_EQ(frame().undoItem->text(), QStringLiteral("撤销 恢复缺省参数"));
    history().Undo();
    processor.Serve();
    EXPECT_EQ(CellsWrong(before), 0) << "the image from before the reset";
    EXPECT_EQ(CellsWrong(processor.memory), 0) << "written back to the processor";
    EXPECT_EQ(core::CellDiff::Between(processor.factory, processor.memory).size(), 21u) << "every changed block";
    history().Redo();
    processor.Serve();
    EXPECT_EQ(CellsWrong(processor.factory), 0);
    EXPECT_EQ(CellsWrong(processor.memory), 0);
  }
}

// Typed text is what the user typed: one clean number in the edit's unit, or refused.
TEST_F(EditHistoryTest, TypedValuesAreTakenOnlyAsCleanNumbers) {
  GoOnline();
  struct Case {
    const char* edit;
    const char* typed;
    int stored;  // -1: refused
  };
  const Case cases[] = {
      {"RzEdit3", "-0.5dB6", -1}, {"RzEdit3", "6", 180},        {"RzEdit3", "abc", -1},    {"RzEdit3", "--3", -1},
      {"RzEdit3", "3.5.1", -1},   {"RzEdit3", "+3.5", 155},     {"RzEdit3", "3.5dB", 155}, {"RzEdit3", "-12", 0},
      {"RzEdit13", "1e3", -1},    {"RzEdit13", "1000Hz", 1000}, {"RzEdit13", "3.5dB", -1}, {"RzEdit23", "1.5", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
    auto* edit = W<ui::HintEdit>(c.edit);
    const std::uint16_t address = window().Bindings().AddressOf(edit);
    const QString old = edit->text();
    const QString ownTip = edit->property(ui::RangeMarks::PlainToolTipProperty).toString();
    ASSERT_FALSE(ownTip.isEmpty()) << "the edit's other name and range";
    const std::int32_t was = Stored(address);
    Sent();
    Type(c.edit, c.typed);
    if (c.stored < 0) {
      EXPECT_EQ(edit->text(), old);
      EXPECT_EQ(Stored(address), was);
      EXPECT_TRUE(Sent().empty());
      EXPECT_TRUE(edit->property("refused").toBool());
      EXPECT_TRUE(edit->toolTip().contains(c.typed));
      EXPECT_TRUE(edit->toolTip().endsWith(ownTip)) << "the edit's own tooltip kept after the refusal";
    } else {
      EXPECT_EQ(Stored(address), c.stored);
      const Frames sent = Sent();  // a gain goes out twice, through its slider first
      ASSERT_FALSE(sent.empty());
      for (const Frame& f : sent) EXPECT_EQ(f, Frame(address, c.stored));
      EXPECT_FALSE(edit->property("refused").toBool());
      EXPECT_EQ(edit->toolTip(), ownTip) << "the refusal's text gone, the edit's own back";
    }
  }
}

TEST_F(EditHistoryTest, FocusSelectsTheWholeTextAndCtrlASelectsAll) {
  frame().ShowController();
  QApplication::setActiveWindow(&frame());
  auto* gain = W<ui::HintEdit>("RzEdit3");
  QTest::mouseClick(gain, Qt::LeftButton, {}, QPoint(5, gain->height() / 2));
  EXPECT_TRUE(gain->hasFocus());
  EXPECT_EQ(gain->selectedText(), gain->text());
  QTest::keyClicks(gain, "6");
  EXPECT_EQ(gain->text(), "6");
  gain->setCursorPosition(0);
  QTest::keyClick(gain, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(gain->selectedText(), "6");

  auto* freq = W<ui::HintEdit>("RzEdit13");
  freq->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(freq->selectedText(), freq->text());
}

// A value from the processor outside its control's range stays in the image and is not sent;
// the control shows the nearest end and says so.
TEST_F(EditHistoryTest, AnOutOfRangeValueIsKeptMarkedAndNotSent) {
  GoOnline();
  Set(0x012F, 0);  // sub high cut, 20..250
  Inside(*program).params().RefreshView(0);
  EXPECT_EQ(Stored(0x012F), 0);
  EXPECT_TRUE(Sent().empty());
  auto* stepper = W<ui::Stepper>("UpDown13");
  EXPECT_EQ(stepper->Position(), 20);
  EXPECT_EQ(W<QLineEdit>("Edit13")->text(), "20.0Hz");
  EXPECT_TRUE(window().Marks().Marked(0x012F));
  EXPECT_TRUE(stepper->toolTip().contains("Received 0"));
  EXPECT_TRUE(stepper->toolTip().contains("from 20 to 250"));
  EXPECT_EQ(static_cast<int>(history().StepCount()), 0);

  stepper->ArrowClick(ui::StepDirection::Up);  // the user takes over
  EXPECT_EQ(Sent(), (Frames{{0x012F, 21}}));
  EXPECT_FALSE(window().Marks().Marked(0x012F));
  // The control's own tooltip (the other language's name and the range) comes back.
  EXPECT_FALSE(stepper->toolTip().contains("Received"));
  EXPECT_TRUE(stepper->toolTip().contains("20")) << stepper->toolTip().toStdString();
  EXPECT_EQ(stepper->toolTip(), stepper->property(ui::RangeMarks::PlainToolTipProperty).toString());
}

TEST_F(EditHistoryTest, AFreshStartShowsNoRangeMark) {
  // Nothing has been received yet: the start image sits inside every control's range.
  for (const core::ParamDef& def : core::Catalogue())
    EXPECT_FALSE(window().Marks().Marked(def.address)) << def.name;
  EXPECT_EQ(core::BringStartImageIntoRange(Inside(*program).image()), 0) << "already inside";
}

// Not a check: renders the edit menu and the A/B control for the docs, in English, after an edit
// and a copy of A to B. Run with AEC_SCREENSHOT_DIR set and --gtest_also_run_disabled_tests.
TEST_F(EditHistoryTest, DISABLED_WriteEditMenuScreenshots) {
  const QString dir = qEnvironmentVariable("AEC_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "AEC_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  ui::MainFrame& f = frame();
  f.SwitchLanguage(f.englishItem);
  f.copySlotButton->click();
  DragMusicBand(6, 2000.2, 6.2);
  history().SwitchSlots();
  DragMusicBand(2, 300, -4);
  f.RefreshEditCommands();
  f.editMenu->popup(QPoint(0, 0));
  QApplication::processEvents();
  EXPECT_TRUE(f.editMenu->grab().save(QDir(dir).filePath("edit-menu.png")));
  f.editMenu->hide();
  f.resize(900, 120);
  QApplication::processEvents();
  EXPECT_TRUE(f.statusBar()->grab().save(QDir(dir).filePath("ab-control.png")));
}

}  // namespace
