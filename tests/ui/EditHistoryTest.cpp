// Undo and redo of every kind of edit on the processor, the A/B comparison, the question about
// off-line edits after a download, and values outside a control's range.
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QStatusBar>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "ProgramFixture.h"
#include "core/Catalogue.h"
#include "core/Preset.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/windows/EditHistory.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SystemWindow.h"

namespace {

using Frame = std::pair<int, int>;
using Frames = std::vector<Frame>;

class EditHistoryTest : public testing_support::ProgramFixture {
 protected:
  void SetUp() override {
    Start();
    program->portCheckTimer.Stop();  // the start-up check is over
    // A room's settings: two music gains off 0 dB, the high-pass on, a volume under its limit.
    Set(0x0100, 100);
    Set(0x0106, 150);
    Set(0x011E, 50);
    Set(0x000E, 40);
    Set(0x0010, 60);
    program->params.RefreshView(0);
    history().stack().clear();
  }

  void Set(std::uint16_t address, std::int32_t value) { program->image[program->params.CellOf(address)] = value; }
  std::int32_t Stored(std::uint16_t address) const { return program->params.Value(address); }
  ui::EditHistory& history() { return *program->editHistory; }
  ui::ParameterWindow& window() { return *program->parameterWindow; }
  template <class T>
  T* W(const char* name) {
    T* w = window().Control<T>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static std::uint16_t AddressOf(const char* control) { return core::FindParamByControl(control)->address; }

  void GoOnline() {
    if (!port.IsOpen()) {
      ASSERT_TRUE(port.OpenPort());
    }
    program->link.LinkState = core::LinkOnline;
    port.written.clear();
  }
  void GoOffline() { program->link.LinkState = core::LinkOffline; }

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
    for (int i = 0; i < core::BlockTotal && program->uploadTimer.IsActive(); ++i) {
      port.Deliver({0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1});
      program->linkControl->UploadTick();
    }
  }

  // Mouse on the chart, in the chart's pixels.
  void ChartMouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, pos, window().chart->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(window().chart, &event);
  }
  void DragMusicBand(int index, double hz, double db) {
    ui::ChartWidget& chart = *window().chart;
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
    window().OnValueEditClicked(e);
    port.written.clear();  // the click sends the unchanged value again
    e->setText(text);
    QChar enter('\r');
    window().OnValueEditKey(e, enter);
  }

  std::vector<int> blocks;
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
       [&] { window().eqResetButton->click(); },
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
    const core::ParamImage before = program->image;
    const int steps = history().stack().index();
    c.edit();
    history().CloseStep();
    const core::ParamImage after = program->image;
    EXPECT_EQ(history().stack().index(), steps + 1) << "one step";
    Sent();

    history().Undo();
    EXPECT_EQ(program->image, before);
    EXPECT_EQ(Sent(), c.undo);
    history().Redo();
    EXPECT_EQ(program->image, after);
    EXPECT_EQ(Sent(), c.redo);
    EXPECT_EQ(history().stack().index(), steps + 1) << "the refreshes added no step";
    EXPECT_EQ(history().stack().count(), steps + 1);
    EXPECT_TRUE(blocks.empty());
    history().Undo();
    Sent();
  }
  // The controls follow: after the undo of the mode and of the typed gain, mode 1 and +3.0 dB.
  EXPECT_EQ(program->params.CurrentMode[1], 0);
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
  EXPECT_EQ(f.redoItem->text(), QStringLiteral("重做 Music-PEQ band 3 gain"));
  f.SwitchLanguage(f.englishItem);
  EXPECT_EQ(f.editMenu->title(), "&Edit");
  EXPECT_EQ(f.redoItem->text(), "Redo Music-PEQ band 3 gain");
  f.redoItem->trigger();
  EXPECT_EQ(Stored(0x0106), 180);
  EXPECT_EQ(f.undoItem->text(), "Undo Music-PEQ band 3 gain");

  DragMusicBand(6, 2000.2, 6.2);
  f.RefreshEditCommands();
  EXPECT_EQ(f.undoItem->text(), "Undo Music-PEQ band 7");
  window().eqResetButton->click();
  f.RefreshEditCommands();
  EXPECT_EQ(f.undoItem->text(), "Undo EQ Reset");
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
  core::ParamImage file = program->image;
  file[core::CellIndex(1, 0, 0)] = 200;  // music mode 0, the current one
  file[core::CellIndex(3, 6, 5)] = 7;    // effect mode 6
  const QString path = scratch.filePath("room.dat");
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(path.toStdString()), file).ok);
  const core::ParamImage before = program->image;
  GoOnline();
  dialogs.files = {path};
  dialogs.answers = {true};
  program->systemWindow->LoadPreset();
  AcceptUpload();
  EXPECT_EQ(program->image, file);
  Sent();
  blocks.clear();

  history().Undo();
  EXPECT_EQ(program->image, before);
  AcceptUpload();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(blocks, (std::vector<int>{core::UploadBlockNumber({1, 0}), core::UploadBlockNumber({3, 6})}));
  EXPECT_EQ(frame().StatusResultText(), QStringLiteral("设置已写入处理器，共 2 个数据块"));
  blocks.clear();
  history().Redo();
  AcceptUpload();
  Sent();
  EXPECT_EQ(program->image, file);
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
    for (int k = 0; k < 3; ++k) program->params.SendParam(static_cast<std::uint16_t>(0x0100 + 3 * band + k), 40 + k);
  history().CloseStep();
  Sent();
  const core::ParamImage a = program->image;
  history().SwitchSlots();
  EXPECT_TRUE(Sent().empty());
  AcceptUpload();
  EXPECT_EQ(blocks, (std::vector<int>{core::UploadBlockNumber({1, 0})}));
  blocks.clear();
  history().Undo();
  AcceptUpload();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(program->image, a);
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
    program->params.RefreshView(0);
    dialogs.questions.clear();
    dialogs.answers = {send};
    frame().DownloadFinished();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(history().stack().count(), 1) << "a new history, with the answer as its step";
    EXPECT_EQ(Stored(0x0106), send ? 170 : 130);
    EXPECT_EQ(Sent(), (send ? Frames{{0x0106, 170}} : Frames{}));
    history().Undo();
    EXPECT_EQ(Stored(0x0106), send ? 130 : 170);
    EXPECT_EQ(Sent(), (Frames{{0x0106, send ? 130 : 170}}));
    history().stack().clear();
  }
  // A download that left every edit as it was asks nothing.
  GoOffline();
  Type("RzEdit3", "5");
  history().CloseStep();
  GoOnline();
  dialogs.questions.clear();
  frame().DownloadFinished();
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_EQ(history().stack().count(), 0);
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
    const auto address = static_cast<std::uint16_t>(edit->tag());
    const QString old = edit->text();
    const QString ownTip = edit->property(ui::ParameterWindow::PlainToolTipProperty).toString();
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
  program->params.RefreshView(0);
  EXPECT_EQ(Stored(0x012F), 0);
  EXPECT_TRUE(Sent().empty());
  auto* stepper = W<ui::Stepper>("UpDown13");
  EXPECT_EQ(stepper->Position(), 20);
  EXPECT_EQ(W<QLineEdit>("Edit13")->text(), "20.0Hz");
  EXPECT_TRUE(window().RangeMarked(0x012F));
  EXPECT_TRUE(stepper->toolTip().contains("Received 0"));
  EXPECT_TRUE(stepper->toolTip().contains("from 20 to 250"));
  EXPECT_EQ(history().stack().count(), 0);

  stepper->ArrowClick(ui::StepDirection::Up);  // the user takes over
  EXPECT_EQ(Sent(), (Frames{{0x012F, 21}}));
  EXPECT_FALSE(window().RangeMarked(0x012F));
  // The control's own tooltip (the other language's name and the range) comes back.
  EXPECT_FALSE(stepper->toolTip().contains("Received"));
  EXPECT_TRUE(stepper->toolTip().contains("20")) << stepper->toolTip().toStdString();
  EXPECT_EQ(stepper->toolTip(), stepper->property(ui::ParameterWindow::PlainToolTipProperty).toString());
}

TEST_F(EditHistoryTest, AFreshStartShowsNoRangeMark) {
  // Nothing has been received yet: the start image sits inside every control's range.
  for (const core::ParamDef& def : core::Catalogue())
    EXPECT_FALSE(window().RangeMarked(def.address)) << def.name;
  EXPECT_EQ(core::BringStartImageIntoRange(program->image), 0) << "already inside";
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
