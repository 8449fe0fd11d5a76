// Edits through the session: what goes on the wire, the steps they make, undo and redo on
// the processor, A/B, gestures, the volume limits, "System Reset" and off-line edits.
#include <gtest/gtest.h>

#include "SessionFixture.h"

namespace session_test {
namespace {

constexpr std::uint16_t LrBass = 0x0125;  // music offset 37, Level
constexpr std::uint16_t MusicVolume = 0x000E;
constexpr std::uint16_t MusicStart = 0x000F;
constexpr std::uint16_t MusicLimit = 0x0010;
constexpr std::uint16_t SystemReset = 0x0008;

TEST_F(SessionTest, AnEditOnlineSendsItsFrameAndUndoRedoPutTheProcessorBack) {
  GoOnline();
  const std::int32_t before = S().Value(LrBass);
  const std::size_t mark = port.written.size();

  S().SetParam(LrBass, 140);
  EXPECT_EQ(WrittenSince(mark), (std::vector<Bytes>{ValueFrame(LrBass, 140)}));
  EXPECT_EQ(S().history().UndoText(true), "Undo L/R out, Bass");

  S().Undo();
  EXPECT_EQ(S().Value(LrBass), before);
  EXPECT_EQ(recorder.shown.at(LrBass), before);  // shown again
  EXPECT_EQ(S().history().RedoText(true), "Redo L/R out, Bass");
  S().Redo();
  EXPECT_EQ(WrittenSince(mark),
            (std::vector<Bytes>{ValueFrame(LrBass, 140), ValueFrame(LrBass, before), ValueFrame(LrBass, 140)}));
  EXPECT_EQ(S().history().RedoText(false), "重做");
}

TEST_F(SessionTest, AGestureIsOneStepAndNothingIsUndoneWhileATransferRuns) {
  GoOnline();
  const std::int32_t before = S().Value(LrBass);
  S().BeginGesture();
  for (const int v : {125, 130, 135}) S().SetParam(LrBass, v);
  EXPECT_TRUE(S().history().StepOpen());
  S().EndGesture();
  EXPECT_EQ(S().history().StepCount(), 1u);

  S().linkControl().StartUpload("", {1});
  EXPECT_FALSE(S().history().CanUndo());
  S().Undo();
  EXPECT_EQ(S().Value(LrBass), 135);
  RunUpload();

  const std::size_t mark = port.written.size();
  S().Undo();
  EXPECT_EQ(WrittenSince(mark), (std::vector<Bytes>{ValueFrame(LrBass, before)}));
}

TEST_F(SessionTest, VolumesStayAtOrBelowTheirLimit) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint16_t, std::int32_t>> start;
    std::pair<std::uint16_t, std::int32_t> edit;
    std::vector<Bytes> frames;
  };
  const std::vector<Case> cases{
      {"a volume above its limit is the limit", {{MusicLimit, 50}}, {MusicVolume, 70}, {ValueFrame(MusicVolume, 50)}},
      {"a volume below it is itself", {{MusicLimit, 50}}, {MusicStart, 20}, {ValueFrame(MusicStart, 20)}},
      {"a lowered limit pulls start volume, then volume down",
       {{MusicLimit, 60}, {MusicStart, 45}, {MusicVolume, 40}},
       {MusicLimit, 30},
       {ValueFrame(MusicStart, 30), ValueFrame(MusicVolume, 30), ValueFrame(MusicLimit, 30)}},
  };
  GoOnline();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S().SetParam(MusicLimit, 80);
    for (const auto& [address, value] : c.start) S().SetParam(address, value);
    const std::size_t mark = port.written.size();
    recorder.stored.clear();
    S().SetParam(c.edit.first, c.edit.second);
    EXPECT_EQ(WrittenSince(mark), c.frames);
    // The front end hears what was stored, which the edit's own control may not show.
    ASSERT_EQ(recorder.stored.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i)
      EXPECT_EQ(ValueFrame(recorder.stored[i].first, recorder.stored[i].second), c.frames[i]);
  }
}

TEST_F(SessionTest, SystemResetOnReconnectsOnTheNextTickAndIsNoStep) {
  MakeSession();
  S().SetParam(SystemReset, 1);  // off-line: stored only
  EXPECT_FALSE(reconnect.IsActive());

  GoOnline();
  const std::size_t mark = port.written.size();
  S().SetParam(SystemReset, 1);
  EXPECT_EQ(WrittenSince(mark), (std::vector<Bytes>{ValueFrame(SystemReset, 1)}));
  EXPECT_TRUE(reconnect.IsActive());  // the second the processor needs, without blocking
  EXPECT_EQ(S().history().StepCount(), 0u);

  S().ReconnectTick();
  EXPECT_FALSE(reconnect.IsActive());
  EXPECT_EQ(port.written.back(), ValueFrame(core::ConnectAddress, 1));
  EXPECT_TRUE(download.IsActive());
}

TEST_F(SessionTest, AnEditOfTheLinksCommandCellsIsRefusedAndSendsNoCommand) {
  // The same frame as an edit would connect, disconnect or drive a transfer.
  GoOnline();
  const core::ParamImage before = S().image();
  const std::size_t mark = port.written.size();
  for (const auto& [address, value] : std::vector<std::pair<std::uint16_t, std::int32_t>>{
           {core::ConnectAddress, 1}, {core::ConnectAddress, 2}, {core::FlowAddress, 1},
           {core::FlowAddress, 2}, {core::FlowAddress, 3}}) {
    S().SetParam(address, value);
  }
  EXPECT_EQ(WrittenSince(mark), std::vector<Bytes>{});
  EXPECT_TRUE(S().image() == before);
  EXPECT_EQ(S().history().StepCount(), 0u);
  EXPECT_TRUE(S().Online());
}

TEST_F(SessionTest, ABSwitchRestoresTheOtherSlotOnTheProcessor) {
  GoOnline();
  const std::int32_t before = S().Value(LrBass);
  EXPECT_FALSE(S().history().CanSwitch());
  S().CopyLiveToOther();
  S().SetParam(LrBass, 140);
  const std::size_t mark = port.written.size();

  S().SwitchSlots();
  EXPECT_EQ(S().history().abSlots().Live(), 1);
  EXPECT_EQ(S().Value(LrBass), before);
  EXPECT_EQ(S().history().UndoText(true), "Undo A/B switch to B");
  S().Undo();
  EXPECT_EQ(S().Value(LrBass), 140);
  EXPECT_EQ(WrittenSince(mark), (std::vector<Bytes>{ValueFrame(LrBass, before), ValueFrame(LrBass, 140)}));
}

class OfflineEditsTest : public SessionTest, public testing::WithParamInterface<bool> {};

TEST_P(OfflineEditsTest, EditsReplacedByADownloadAreAskedAbout) {
  const bool send = GetParam();
  MakeSession();
  recorder.answer = [&](const core::Question& q) {
    if (q.kind == core::QuestionKind::SendOfflineEdits) S().Answer(q.id, send);
  };
  S().SetParam(LrBass, 140);
  EXPECT_TRUE(port.written.empty());
  const std::int32_t processors = device.image[core::CellIndex(1, 0, 37)];
  ASSERT_NE(processors, 140);

  GoOnline();
  ASSERT_EQ(recorder.questions.size(), 1u);
  EXPECT_NE(recorder.questions[0].text.find(" 1 "), std::string::npos);
  EXPECT_EQ(port.written.back() == ValueFrame(LrBass, 140), send);
  EXPECT_EQ(S().Value(LrBass), send ? 140 : processors);
  EXPECT_EQ(S().history().UndoText(true), send ? "Undo unsent changes" : "Undo processor's settings");
  if (!send) {
    S().Undo();  // the edit comes back, on the processor too
    EXPECT_EQ(S().Value(LrBass), 140);
    EXPECT_EQ(port.written.back(), ValueFrame(LrBass, 140));
  }
}

INSTANTIATE_TEST_SUITE_P(YesOrNo, OfflineEditsTest, testing::Bool());

TEST_F(SessionTest, ADownloadShowsTheModesTheProcessorHolds) {
  device.image[core::CellIndex(0, 0, 23)] = 3;  // music mode 3
  device.image[core::CellIndex(0, 0, 25)] = 9;  // effect mode out of range: the selector's end
  GoOnline();
  EXPECT_EQ(S().CurrentMode()[core::MusicGroup], 3);
  EXPECT_EQ(S().CurrentMode()[core::EffectGroup], 7);
  EXPECT_EQ(recorder.shown.at(LrBass), device.image[core::CellIndex(1, 3, 37)]);
  const std::size_t mark = port.written.size();
  S().SetParam(LrBass, 100);
  EXPECT_EQ(WrittenSince(mark), (std::vector<Bytes>{ValueFrame(LrBass, 100)}));
  EXPECT_EQ(S().image()[core::CellIndex(1, 3, 37)], 100);
}

// A front end whose selectors select the mode as they show its cell: the session leaves it to
// it, and the mode a front end selects is the one then shown.
TEST_F(SessionTest, AViewThatSelectsModesItselfIsLeftToDoIt) {
  device.image[core::CellIndex(0, 0, 23)] = 3;  // music mode 3
  MakeSession();
  S().SetViewSelectsModes(true);
  recorder.listValues = true;
  GoOnline();
  EXPECT_EQ(S().CurrentMode()[core::MusicGroup], 0) << "the session selected a mode itself";
  EXPECT_EQ(recorder.shown.at(0x0017), 3);  // the mode cell was shown to the front end
  S().SelectMode(core::MusicGroup, 3);  // what the front end's selector does
  EXPECT_EQ(recorder.shown.at(LrBass), device.image[core::CellIndex(1, 3, 37)]);
}

}  // namespace
}  // namespace session_test
