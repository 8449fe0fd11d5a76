// The session's history as every front end shares it: the question about values that did not
// reach the processor (its kinds and texts), "System Reset" as one step, the steps a download
// overwrote, and a front end that ends its steps when control returns to its event loop.
#include <gtest/gtest.h>

#include "SessionFixture.h"

namespace session_test {
namespace {

constexpr std::uint16_t LrBass = 0x0125;  // music offset 37, "L/R out, Bass"
constexpr std::uint16_t PanelLock = 0x0004;  // "LOCK"
constexpr std::uint16_t SystemReset = 0x0008;

TEST(UnsentQuestion, NamesEachKindInBothLanguages) {
  using core::UnsentKind;
  const std::vector<core::UnsentValue> values{{1, UnsentKind::Offline, {}},
                                              {2, UnsentKind::Offline, {}},
                                              {3, UnsentKind::CutPreset, "room.dat"},
                                              {4, UnsentKind::AfterTimeout, {}}};
  EXPECT_EQ(core::SessionHistory::UnsentQuestion(values, true),
            "4 values did not reach the processor: 2 changed off-line; 1 changed after \"Time out!\"; 1 of the "
            "preset 'room.dat', whose writing was cut.\nSend them to the processor now? (No keeps the processor's "
            "settings; either way Undo switches between the two.)");
  EXPECT_EQ(core::SessionHistory::UnsentQuestion(values, false),
            "4 个值没有到达处理器：离线时修改 2 个；“Time out!”之后修改 1 个；预设“room.dat”写入中断，1 个。\n"
            "现在把它们发送到处理器吗？（选“否”保留处理器的设置；两种情况下都可以用“撤销”切换。）");
  // One value; a preset's name with "%1" in it stays as it is.
  EXPECT_EQ(core::SessionHistory::UnsentQuestion({{5, UnsentKind::CutPreset, "%1.dat"}}, true),
            "1 value did not reach the processor: 1 of the preset '%1.dat', whose writing was cut.\nSend them to the "
            "processor now? (No keeps the processor's settings; either way Undo switches between the two.)");
}

// An edit made while the processor's settings are read never reached it: the download's end
// asks, naming it so, and either answer is one step.
TEST_F(SessionTest, AnEditDuringTheDownloadIsAskedAboutAsSuch) {
  core::SessionOptions options;
  options.english = true;
  MakeSession(options);
  recorder.answer = [&](const core::Question& q) { S().Answer(q.id, true); };
  S().Connect();
  ASSERT_TRUE(download.IsActive());
  S().SetParam(LrBass, 140);  // while the blocks are asked for: held, not sent
  for (int tick = 0; tick < 100 && !S().Online(); ++tick) {
    device.Answer();
    if (download.IsActive()) S().DownloadTick();
  }
  ASSERT_TRUE(S().Online());
  ASSERT_EQ(recorder.questions.size(), 1u);
  EXPECT_EQ(recorder.questions[0].kind, core::QuestionKind::SendOfflineEdits);
  EXPECT_EQ(recorder.questions[0].text.substr(0, recorder.questions[0].text.find('\n')),
            "1 value did not reach the processor: 1 changed while the processor's settings were being read.");
  EXPECT_EQ(port.written.back(), ValueFrame(LrBass, 140));
  EXPECT_EQ(S().history().UndoText(true), "Undo unsent changes");
  EXPECT_EQ(S().history().UndoText(false), "撤销 未发送的修改");
}

// A page's "System Reset": the processor's defaults read back after the second it needs are
// one step, whose undo writes the settings from before back.
TEST_F(SessionTest, SystemResetReadBackIsOneUndoableStep) {
  GoOnline();
  const std::int32_t before = S().Value(LrBass);
  S().SetParam(SystemReset, 1);
  device.image[core::CellIndex(1, 0, 37)] = 100;  // the processor's default
  ASSERT_NE(before, 100);
  S().ReconnectTick();
  GoOnline();
  EXPECT_EQ(S().Value(LrBass), 100);
  EXPECT_EQ(S().history().UndoText(true), "Undo System Reset");
  EXPECT_EQ(S().history().UndoText(false), "撤销 恢复缺省参数");
  const std::size_t mark = port.written.size();
  S().Undo();
  EXPECT_EQ(S().Value(LrBass), before);
  EXPECT_EQ(WrittenSince(mark), (std::vector<Bytes>{ValueFrame(LrBass, before)}));
  EXPECT_FALSE(S().history().CanUndo()) << "the reset order itself is no step";
}

// A download that finds a cell changed on the processor drops the steps over that cell; the
// others stay and still undo.
TEST_F(SessionTest, ADownloadDropsOnlyTheStepsOverCellsItChanged) {
  GoOnline();
  S().SetParam(LrBass, 140);
  const std::int32_t lock = S().Value(PanelLock);
  S().SetParam(PanelLock, lock ? 0 : 1);
  device.image[core::CellIndex(0, 0, 4)] = lock ? 0 : 1;  // as the processor stores it
  ASSERT_EQ(S().history().StepCount(), 2u);
  device.image[core::CellIndex(1, 0, 37)] = 90;  // changed at the processor's own panel
  GoOnline();
  EXPECT_EQ(S().Value(LrBass), 90);
  EXPECT_EQ(S().history().StepCount(), 1u);
  EXPECT_EQ(S().history().UndoText(true), "Undo LOCK");
  const std::size_t mark = port.written.size();
  S().Undo();
  EXPECT_EQ(WrittenSince(mark), (std::vector<Bytes>{ValueFrame(PanelLock, lock)}));
  EXPECT_FALSE(S().history().CanUndo());
}

// A front end that closes steps itself: every store until its CloseStep is one step, and it is
// told once per step, never during a gesture.
TEST_F(SessionTest, AStepCloserGathersEveryStoreUntilItCloses) {
  GoOnline();
  int scheduled = 0;
  S().SetStepCloser([&] { ++scheduled; });
  S().SetParam(LrBass, 140);
  S().SetParam(PanelLock, 1);
  EXPECT_EQ(scheduled, 1);
  EXPECT_TRUE(S().history().StepOpen());
  S().CloseStep();
  EXPECT_EQ(S().history().StepCount(), 1u);
  S().BeginGesture();
  S().SetParam(LrBass, 130);
  EXPECT_EQ(scheduled, 1) << "a gesture ends its step itself";
  S().EndGesture();
  EXPECT_EQ(S().history().StepCount(), 2u);
}

}  // namespace
}  // namespace session_test
