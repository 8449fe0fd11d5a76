// What a preset, a mode copy and an equaliser import change through the session: only the
// blocks that differ are written, a change of nothing is told and not made, each is one step,
// and an import that was kept to range waits for its answer.
#include <gtest/gtest.h>

#include "../core/ScratchFolder.h"
#include "SessionFixture.h"
#include "core/Preset.h"

namespace session_test {
namespace {

// Drives whole-image changes through the session and checks them from both ends: the frames
// written to the port and the cells the test device holds afterwards. A test brings the session
// up, notes the length of port.written, gives a load, copy or import, runs the upload, and then
// looks at what was added since the mark. Questions are answered by a handler set beforehand or by
// id in the test itself. Undo is checked against image snapshots taken before the change.
class SessionChanges : public SessionTest {
 protected:
  // The file name is fixed, so a test has one such preset at a time. Lines end in CR LF, the same
  // form the save test compares byte for byte with a saved file.
  std::string WritePreset(const core::ParamImage& image) {
    std::string text;
    for (const auto& l : core::BuildPresetLines(image)) text += l + "\r\n";
    testing_support::WriteAll(scratch.Path() / "room.dat", text);
    return core::PathToUtf8(scratch.Path() / "room.dat");
  }
  // Blocks are told from value frames by length alone; each comparison adds 0 or 1 to the count.
  std::size_t BlockFramesSince(std::size_t first) const {
    std::size_t blocks = 0;
    for (const Bytes& f : WrittenSince(first)) blocks += f.size() == core::BlockFrameSize;
    return blocks;
  }
  // Answers every question alike, whatever its kind, from within the question's own callback. The
  // answer is captured by value because the handler runs long after this call has returned.
  void AnswerAll(bool yes) {
    recorder.answer = [this, yes](const core::Question& q) { S().Answer(q.id, yes); };
  }
  testing_support::ScratchFolder scratch{"session changes "};
};

TEST_F(SessionChanges, APresetThatDiffersInOneBlockWritesThatBlockAlone) {
  GoOnline();
  S().SetEnglish(true);
  AnswerAll(true);
  core::ParamImage room = S().image();
  // The new value has to differ from the downloaded one, or no block would be written at all. Mode
  // index 5 is the effect mode shown as EFF2.
  room[core::CellIndex(core::EffectGroup, 5, 33)] = 12;  // EFF2, ECHO-B Volume
  const std::size_t first = port.written.size();
  ASSERT_TRUE(S().LoadPreset(WritePreset(room)));
  RunUpload();
  EXPECT_EQ(BlockFramesSince(first), 1u);
  // Blocks count the system block as 0, music modes as 1 to 6, microphone modes as 7 to 12 and
  // effect modes from 13, so effect mode 5 is block 18.
  EXPECT_EQ(device.uploaded, (std::vector<int>{core::UploadBlockNumber({3, 5})}));
  EXPECT_EQ(device.image[core::CellIndex(3, 5, 33)], 12);
  EXPECT_EQ(recorder.results.back().outcome, core::TransferOutcome::UploadDone);
  EXPECT_NE(recorder.questions.back().text.find("Effect EFF2 · ECHO-B Volume"), std::string::npos)
      << recorder.questions.back().text;
}

TEST_F(SessionChanges, APresetEqualToTheProcessorWritesNothingAndSaysSoInBothLanguages) {
  GoOnline();
  AnswerAll(true);
  for (const bool english : {false, true}) {
    S().SetEnglish(english);
    // The counts are taken afresh in each round, since the recorder and the port keep what earlier
    // rounds left.
    const std::size_t first = port.written.size(), questions = recorder.questions.size();
    ASSERT_TRUE(S().LoadPreset(WritePreset(S().image())));
    EXPECT_EQ(recorder.questions.size(), questions) << "nothing to ask about";
    EXPECT_TRUE(WrittenSince(first).empty());
    EXPECT_FALSE(upload.IsActive());
    ASSERT_FALSE(recorder.notices.empty());
    EXPECT_EQ(recorder.notices.back().subject, core::NoticeSubject::NothingChanged);
    EXPECT_NE(recorder.notices.back().text.find(english ? "The processor already holds these settings: nothing was written."
                                                        : "处理器已是这些设置，未写入任何内容。"),
              std::string::npos);
  }
  // Neither of the two loads may leave a step, or Undo would appear to do nothing.
  EXPECT_FALSE(S().history().CanUndo());
}

TEST_F(SessionChanges, ACopyIsOneStepSentAsTheBlockOrTheFramesThatChange) {
  GoOnline();
  const core::ParamImage start = S().image();
  // Music 2 onto Music 4, neither shown: the one block of Music 4.
  std::size_t first = port.written.size();
  // The arguments are group, zero-based mode and whether only the equaliser is copied, so {1, 1}
  // is Music 2. An empty return means the copy was made; a refusal returns its reason.
  EXPECT_EQ(S().CopyMode({1, 1, false}, {1, 3, false}), "");
  RunUpload();
  EXPECT_EQ(BlockFramesSince(first), 1u);
  for (int o = 0; o < core::ModeBlockSize; ++o)
    EXPECT_EQ(device.image[core::CellIndex(1, 3, o)], start[core::CellIndex(1, 1, o)]) << o;
  EXPECT_EQ(S().history().UndoText(true), "Undo copy Music 2 → Music 4");

  // The equaliser of MIC 1 onto MIC 2 (a whole equaliser: its block is shorter than its
  // frames); then two bands of the shown MIC 1 edited and MIC 2's equaliser copied back: the
  // two value frames, no block.
  S().SelectMode(core::MicGroup, 0);
  // This makes both equalisers equal, so the later copy back differs only in the two cells edited
  // in between.
  EXPECT_EQ(S().CopyMode({2, 0, true}, {2, 1, true}), "");
  RunUpload();
  S().SetParam(0x0200, 100);
  // Each band takes three cells, with the gain first and the frequency third. Offset 5 is 3 * 1 +
  // 2, the frequency of band 2, while offset 0 is the gain of band 1.
  S().SetParam(0x0205, 3000);
  const core::ParamImage changed = S().image();
  // The mark comes after the edits, so their own frames are not counted with those of the copy.
  first = port.written.size();
  EXPECT_EQ(S().CopyMode({2, 1, true}, {2, 0, true}), "");
  EXPECT_FALSE(upload.IsActive());
  // The expected values come from MIC 2 (mode 1) while the addresses are those of the shown MIC 1,
  // in rising order.
  EXPECT_EQ(WrittenSince(first), (std::vector<Bytes>{ValueFrame(0x0200, changed[core::CellIndex(2, 1, 0)]),
                                                     ValueFrame(0x0205, changed[core::CellIndex(2, 1, 5)])}));
  device.Answer();
  EXPECT_EQ(device.image[core::CellIndex(2, 0, 0)], start[core::CellIndex(2, 0, 0)]);

  S().Undo();
  // One undo brings back both cells, to the edited values and not to those before the edits.
  EXPECT_EQ(S().image(), changed);
  EXPECT_NE(S().CopyMode({1, 1, false}, {2, 1, false}), "") << "another channel is refused";
}

TEST_F(SessionChanges, AnImportKeptToRangeAppliesNothingUntilYes) {
  MakeSession();
  S().SetEnglish(true);
  const core::ParamImage start = S().image();
  // Each line earns one report: 14 dB is above the highest gain of 12 dB, and HS is a filter type
  // the import does not take.
  const std::string text =
      "Filter 1: ON PK Fc 100 Hz Gain 14.0 dB Q 1.4\n"
      "Filter 2: ON HS Fc 8000 Hz Gain 3.0 dB Q 0.7\n";
  const core::EqImportPlan plan = S().ImportEq(text, core::MusicGroup, 1, "room.txt");
  EXPECT_EQ(plan.Reports(true).size(), 2u);
  ASSERT_EQ(recorder.questions.size(), 1u);
  EXPECT_EQ(recorder.questions[0].kind, core::QuestionKind::ImportEq);
  EXPECT_NE(recorder.questions[0].text.find("band 1: gain 14 dB → +12.0dB"), std::string::npos);
  EXPECT_NE(recorder.questions[0].text.find("line 2: HS filters are not supported"), std::string::npos);
  EXPECT_EQ(S().image(), start);

  // Answering No must drop the plan, so the same text is imported again below and gets a question
  // with a new id.
  S().Answer(recorder.questions[0].id, false);
  EXPECT_EQ(S().image(), start);
  S().ImportEq(text, core::MusicGroup, 1, "room.txt");
  S().Answer(recorder.questions.back().id, true);
  // Gains are stored in tenths of a dB above -12 dB, so the limited +12.0 dB is 120 + 120 = 240.
  // The frequency is stored in Hz as it is.
  EXPECT_EQ(S().image()[core::CellIndex(1, 1, 0)], 240);
  EXPECT_EQ(S().image()[core::CellIndex(1, 1, 2)], 100);
  EXPECT_EQ(S().history().UndoText(true), "Undo equaliser 'room.txt' into Music 2 · Music-PEQ");
  S().Undo();
  EXPECT_EQ(S().image(), start);
}

TEST_F(SessionChanges, SavingAfterACopyAnImportAndALoadWritesTheSameFileFormat) {
  MakeSession();
  AnswerAll(true);
  core::ParamImage room = S().image();
  room[core::CellIndex(3, 2, 40)] = 33;
  S().LoadPreset(WritePreset(room));
  S().CopyMode({1, 0, false}, {1, 5, false});
  S().ImportEq("Filter 3: ON PK Fc 440 Hz Gain 6.5 dB Q 3.3\n", core::EffectGroup, 7);
  // The image is taken before saving and is the reference for both checks: the bytes of the file
  // and the cells read back from it.
  const core::ParamImage image = S().image();
  const std::string path = core::PathToUtf8(scratch.Path() / "after.dat");
  ASSERT_TRUE(S().SavePreset(path).ok);

  std::string expected;
  for (const auto& l : core::BuildPresetLines(image)) expected += l + "\r\n";
  EXPECT_EQ(testing_support::ReadAll(scratch.Path() / "after.dat"), expected);
  core::DecodedPreset decoded;
  ASSERT_TRUE(core::DecodePresetFile(scratch.Path() / "after.dat", decoded).ok());
  ASSERT_EQ(decoded.lines.size(), static_cast<std::size_t>(core::PresetLineCount));
  EXPECT_EQ(decoded.lines.front(), "DS521 89");
  EXPECT_EQ(decoded.lines.back(), "Intoal: 1455");
  core::ParamImage read;
  ASSERT_TRUE(core::ReadPresetFile(scratch.Path() / "after.dat", read).ok());
  EXPECT_TRUE(core::CellDiff::Between(read, image).empty());
  // Filter 3 is the band with index 2, so its frequency lies at 3 * 2 + 2 = 8.
  EXPECT_EQ(read.Cell(3, 7, 8), 440);
  EXPECT_EQ(read.Cell(3, 2, 40), 33);
}

}  // namespace
}  // namespace session_test
