// The preset commands of the session: load, check, ask, apply, then upload or show; save with
// the ".dat" rule; and the refusals, each before anything changes.
#include <gtest/gtest.h>

#include "../core/ScratchFolder.h"
#include "SessionFixture.h"
#include "core/Preset.h"

namespace session_test {
namespace {

namespace fs = std::filesystem;

// Runs preset files through the session from the path to the final image, offline and online, and
// saves them back. The helpers write a file into a scratch folder; LoadPreset then either refuses
// it with a notice, reports that nothing would change, or asks a question. Only a Yes changes the
// image, and when online the differing blocks then go out by upload, which the test has to run.
// The recorder gathers questions, notices, results and loaded files, so tests clear its lists
// before the part they judge.
class SessionPresets : public SessionTest {
 protected:
  // A file holding the start image with every music cell of mode 1 changed.
  std::string WriteRoom(const std::string& name) {
    // Starts from the session's present image, so the file differs from it only in offsets 30 to
    // 52, which is 23 cells. Each gets 7 plus its offset: cell 40 becomes 47.
    room = S().image();
    for (int o = 30; o < 53; ++o) room[core::CellIndex(1, 1, o)] = 7 + o;
    return Write(name, core::BuildPresetLines(room));
  }
  std::string Write(const std::string& name, const std::vector<std::string>& lines) {
    // Lines are written as given, each closed by CR LF. A test can therefore pass lines that are
    // no preset at all, such as "ZZ".
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    testing_support::WriteAll(dir / name, text);
    return core::PathToUtf8(dir / name);
  }
  void AnswerLoads(bool yes) {
    recorder.answer = [this, yes](const core::Question& q) {
      // Only load questions are answered; one of another kind stays open and would show up as a
      // failure further on.
      if (q.kind == core::QuestionKind::LoadPreset) S().Answer(q.id, yes);
    };
  }

  testing_support::ScratchFolder scratch{"session presets "};
  // Must stay declared after scratch, because members are initialised in that order and this one
  // reads the folder's path.
  fs::path dir = scratch.Path();
  core::ParamImage room;
};

TEST_F(SessionPresets, OfflineLoadAsksThenShowsTheFileAsOneStep) {
  MakeSession();
  S().SelectMode(core::MusicGroup, 1);  // the file holds this mode too
  const core::ParamImage start = S().image();
  const std::string path = WriteRoom("room.dat");
  // Cleared so that the last event checked below belongs to the load and not to the setup.
  recorder.events.clear();

  ASSERT_TRUE(S().LoadPreset(path));
  ASSERT_EQ(recorder.questions.size(), 1u);
  // The question's first line as always, then what the file would change.
  const std::string& question = recorder.questions[0].text;
  EXPECT_EQ(question.substr(0, question.find('\n')), "是否下载这个文件：" + path);
  // The low-cut cell is offset 30 and becomes 30 + 7 = 37, shown as 37.0Hz. It is named, and the
  // other 22 of the 23 changed cells are only counted.
  EXPECT_NE(question.find("\n  Music 2 · 低切频率: OFF → 37.0Hz\n  Music 2：22 个其他值"), std::string::npos) << question;
  EXPECT_EQ(recorder.questions[0].title, "information");
  EXPECT_EQ(S().image(), start) << "nothing is stored before the answer";

  S().Answer(recorder.questions[0].id, true);
  EXPECT_EQ(S().image()[core::CellIndex(1, 1, 40)], 47);
  // The low byte of an address is the offset: 0x28 is 40, the cell that was just checked in the
  // image.
  EXPECT_EQ(recorder.shown.at(0x0128), 47);  // shown: music mode 1 is the current one
  // The curves come last, once the values they are drawn from have been shown.
  EXPECT_EQ(recorder.events.back(), "curves");
  EXPECT_TRUE(port.written.empty());
  EXPECT_EQ(S().history().UndoText(true), "Undo preset 'room.dat'");
  S().Answer(recorder.questions[0].id, true);  // an answered question is gone
  S().Undo();
  EXPECT_EQ(S().image()[core::CellIndex(1, 1, 40)], start[core::CellIndex(1, 1, 40)]);
}

TEST_F(SessionPresets, OnlineLoadUploadsAndItsUndoWritesBackTheBlocksItChanged) {
  GoOnline();
  AnswerLoads(true);
  // The image as downloaded, kept to prove that the undo restores the device too and not just the
  // session.
  const core::ParamImage processors = S().image();
  ASSERT_TRUE(S().LoadPreset(WriteRoom("room.dat")));
  EXPECT_TRUE(upload.IsActive());
  RunUpload();
  // The system block is 0 and music mode 0 is block 1, so music mode 1 is block 2.
  EXPECT_EQ(device.uploaded, (std::vector<int>{2})) << "only the block the file changes is written";
  EXPECT_EQ(recorder.results.back().outcome, core::TransferOutcome::UploadDone);
  EXPECT_EQ(recorder.results.back().name, "room.dat");
  EXPECT_EQ(device.image[core::CellIndex(1, 1, 40)], 47);

  // Without this the list would still hold the load's block and the check after the undo would see
  // two.
  device.uploaded.clear();
  S().Undo();  // music mode 1 is not shown: only its block reaches the processor
  RunUpload();
  EXPECT_EQ(device.uploaded, (std::vector<int>{2}));
  EXPECT_EQ(device.image[core::CellIndex(1, 1, 40)], processors[core::CellIndex(1, 1, 40)]);
}

TEST_F(SessionPresets, RefusedFilesChangeNothingAndSayWhy) {
  MakeSession();
  // With Yes as the standing answer, a question asked by mistake would apply the file and the
  // image check below would catch it.
  AnswerLoads(true);
  const core::ParamImage start = S().image();
  std::vector<std::string> lines = core::BuildPresetLines(start);
  std::vector<std::string> shortened = lines;
  // One line is taken out of the middle while the last line, which holds a count, stays as it was,
  // so the two no longer agree.
  shortened.erase(shortened.begin() + 5);
  std::vector<std::string> wrongKind = lines;
  // The header is encoded like a genuine one, so the line still decodes and the file is refused
  // for its number alone.
  wrongKind[0] = core::EncodePresetLine("DS521 7");
  // Each is refused before the question, in the window's words; the reader's finding is the
  // notice's detail.
  struct Case {
    std::string file;
    std::string text;  // the notice, "" for the system's reason after the path
    core::PresetStatus status;
    // Part of the finding to look for; "" demands that the notice has no detail.
    std::string detail;
  };
  // The first three files are written while this table is built; missing.dat is never written,
  // which gives the read error.
  const std::vector<Case> cases{
      {Write("short.dat", shortened), "数据文件损坏!", core::PresetStatus::Damaged, "the last line counts"},
      {Write("kind.dat", wrongKind), " 文件格式错误", core::PresetStatus::WrongFormat, "header numbers"},
      {Write("hex.dat", {"ZZ"}), "“hex.dat”不是本处理器的预设，或已损坏", core::PresetStatus::ParseError, "line 1"},
      {core::PathToUtf8(dir / "missing.dat"), "", core::PresetStatus::IoError, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    recorder.questions.clear();
    recorder.notices.clear();
    EXPECT_FALSE(S().LoadPreset(c.file));
    EXPECT_TRUE(recorder.questions.empty());
    ASSERT_EQ(recorder.notices.size(), 1u);
    EXPECT_EQ(recorder.notices[0].subject, core::NoticeSubject::PresetRefused);
    EXPECT_EQ(recorder.notices[0].preset, c.status);
    // For the read error the rest of the text depends on the system, so only its start is fixed:
    // the path and a line break. rfind with position 0 tests just that prefix.
    if (!c.text.empty()) EXPECT_EQ(recorder.notices[0].text, c.text);
    else EXPECT_EQ(recorder.notices[0].text.rfind(c.file + "\n", 0), 0u);
    if (c.detail.empty()) {
      EXPECT_EQ(recorder.notices[0].detail, "");
    } else {
      EXPECT_NE(recorder.notices[0].detail.find(c.detail), std::string::npos) << recorder.notices[0].detail;
      EXPECT_EQ(recorder.notices[0].text.find(c.detail), std::string::npos) << "the detail only on request";
    }
    // The check without a session has to reach the same verdict as the load.
    EXPECT_EQ(core::Session::CheckPresetFile(c.file).status, c.status);
    EXPECT_EQ(S().image(), start);
  }
  // The language applies to notices raised from now on, so the files are loaded again rather than
  // the old notices read again.
  S().SetEnglish(true);
  S().LoadPreset(cases[0].file);
  EXPECT_EQ(recorder.notices.back().text, "Data file is corrupted!");
  EXPECT_EQ(recorder.notices.back().title, "Audio Effect");
  S().LoadPreset(cases[2].file);
  EXPECT_EQ(recorder.notices.back().text, "“hex.dat” is not a preset of this processor, or is damaged");
  EXPECT_EQ(recorder.notices.back().kind, core::NoticeKind::Error);
}

TEST_F(SessionPresets, AFileTakenIsToldAndOneRefusedOrAnsweredNoIsNot) {
  MakeSession();
  const std::string room = WriteRoom("room.dat");
  const std::string broken = Write("broken.dat", {"ZZ"});
  const struct {
    const char* what;
    std::string file;
    bool yes;
    // The files expected to be reported as loaded, each with true if the image changed and false
    // if it already held the same settings.
    std::vector<std::pair<std::string, bool>> loaded;
  } cases[] = {
      {"answered No", room, false, {}},
      {"refused", broken, true, {}},
      {"answered Yes", room, true, {{room, true}}},
      {"held already", room, true, {{room, false}}},  // the image is the file's now
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerLoads(c.yes);
    recorder.loaded.clear();
    // Cleared in every round, so the single notice checked after the loop comes from the last
    // case.
    recorder.notices.clear();
    S().LoadPreset(c.file);
    EXPECT_EQ(recorder.loaded, c.loaded);
  }
  ASSERT_EQ(recorder.notices.size(), 1u);
  EXPECT_EQ(recorder.notices[0].subject, core::NoticeSubject::NothingChanged);
  EXPECT_EQ(S().history().StepCount(), 1u) << "the file that changed nothing made no step";
}

TEST_F(SessionPresets, AnsweringNoChangesNothing) {
  GoOnline();
  AnswerLoads(false);
  const core::ParamImage before = S().image();
  const std::size_t mark = port.written.size();
  // Returns true although the answer was No: the result says the file was accepted, not that it
  // was applied.
  EXPECT_TRUE(S().LoadPreset(WriteRoom("room.dat")));
  EXPECT_EQ(S().image(), before);
  EXPECT_EQ(port.written.size(), mark);
  EXPECT_EQ(S().history().StepCount(), 0u);
}

TEST_F(SessionPresets, SaveWritesTheWholeImageUnderTheDatRule) {
  MakeSession();
  S().SetParam(0x0125, 140);
  // Whatever follows the last dot of the name is replaced, so "a.b.txt" becomes "a.b.dat"; a name
  // without a dot gets the ending added. The first two names lead to one file, so the second save
  // also covers writing over an existing preset.
  const std::vector<std::pair<std::string, std::string>> names{
      {"preset", "preset.dat"}, {"preset.DAT", "preset.dat"}, {"a.b.txt", "a.b.dat"}, {"x.dat", "x.dat"}};
  for (const auto& [given, saved] : names) {
    SCOPED_TRACE(given);
    const core::PresetSaveOutcome outcome = S().SavePreset(core::PathToUtf8(dir / given));
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.path, core::PathToUtf8(dir / saved));
    EXPECT_EQ(recorder.notices.back().text, "预设成功保存在" + outcome.path);
    core::ParamImage back;
    ASSERT_TRUE(core::ReadPresetFile(dir / saved, back).ok());
    // Only the leading cells of each group's row are stored in a preset. Comparing whole images
    // would also compare cells the file does not carry.
    for (int g = 0; g < core::GroupCount; ++g)
      for (int j = 0; j < core::PresetCellsOfGroup(g); ++j)
        ASSERT_EQ(back[g * core::GroupRowSize + j], S().image()[g * core::GroupRowSize + j]);
  }
  // A dot in a folder name does not start an ending, so ".v2" must survive.
  EXPECT_EQ(core::PresetPathWithDat("dir.v2/preset"), "dir.v2/preset.dat");

  // A folder under the target's name makes the save fail. It must still be a folder afterwards: a
  // failed save may not remove what it could not replace.
  fs::create_directory(dir / "folder.dat");
  const core::PresetSaveOutcome refused = S().SavePreset(core::PathToUtf8(dir / "folder.dat"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(recorder.notices.back().subject, core::NoticeSubject::PresetNotSaved);
  EXPECT_TRUE(fs::is_directory(dir / "folder.dat"));
}

TEST_F(SessionPresets, ASaveHoldsTheImageAsItWasWhenAsked) {
  MakeSession();
  const core::ParamImage asked = S().image();
  S().SetParam(0x0125, 140);  // while the file dialog was open
  ASSERT_NE(S().image(), asked);
  // The image passed here is saved in place of the session's current one, which has changed since.
  const core::PresetSaveOutcome outcome = S().SavePreset(core::PathToUtf8(dir / "asked"), asked);
  ASSERT_TRUE(outcome.ok) << outcome.message;
  core::ParamImage back;
  ASSERT_TRUE(core::ReadPresetFile(dir / "asked.dat", back).ok());
  EXPECT_EQ(core::BuildPresetLines(back), core::BuildPresetLines(asked));
  // Shows that the edited cell is one the file carries; otherwise the equality above would prove
  // nothing.
  EXPECT_NE(core::BuildPresetLines(back), core::BuildPresetLines(S().image()));
}

TEST_F(SessionPresets, APortCheckNotesEveryOpenAndItsFailure) {
  port.present = {"COM1", "COM2"};
  // COM2 exists but refuses to open, COM5 does not exist, and COM1 opens but stays silent, which
  // gives the three results in the list below.
  port.refused = {"COM2"};
  MakeSession({{"COM2", "COM5"}, [] { return std::vector<std::string>{"COM1"}; }});
  S().CheckPorts();
  // The limit of ten ticks ends the test even if the check never stops by itself.
  for (int tick = 0; tick < 10 && portCheck.IsActive(); ++tick) S().PortCheckTick();  // nobody answers
  ASSERT_FALSE(recorder.results.empty());
  EXPECT_EQ(recorder.results.back().outcome, core::TransferOutcome::NoDevice);
  std::vector<std::pair<std::string, core::OpenFailure>> seen;
  for (const core::PortAttempt& a : S().PortAttempts()) seen.emplace_back(a.port, a.failure);
  // The first three entries are the scan over the first ports and the candidates, the last two the
  // check itself. COM5 was not found, so it is not tried again, while a refused port is.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, core::OpenFailure>>{
                      {"COM2", core::OpenFailure::PermissionDenied},  // the scan keeps it in the list
                      {"COM5", core::OpenFailure::NotFound},
                      {"COM1", core::OpenFailure::None},
                      {"COM2", core::OpenFailure::PermissionDenied},  // tried: still refused
                      {"COM1", core::OpenFailure::None}}));
}

}  // namespace
}  // namespace session_test
