// Values that did not reach the processor, end to end against ds521-sim: writing cut by a
// processor that falls silent ("Time out!") and edits made while its settings are read. They
// are asked about at the next download's end; Yes writes them, No leaves the processor's
// settings in the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <QTest>

#include "../ui/ProgramInternals.h"
#include "FaultHarness.h"
#include "core/Catalogue.h"
#include "core/CellDiff.h"
#include "core/Preset.h"
#include "core/session/Session.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using namespace e2e;

// Whether every control shows the image: a refresh then changes none of them.
bool WindowShowsImage(ui::Program& p) {
  const auto shown = [&p] {
    QStringList all;
    QWidget* w = p.parameterWindow();
    for (auto* e : w->findChildren<QLineEdit*>()) all << e->objectName() + "=" + e->text();
    for (auto* b : w->findChildren<QAbstractSlider*>()) all << b->objectName() + "=" + QString::number(b->value());
    for (auto* b : w->findChildren<ui::Stepper*>()) all << b->objectName() + "=" + QString::number(b->Position());
    for (auto* b : w->findChildren<QAbstractButton*>()) all << b->objectName() + "=" + b->text();
    return all;
  };
  const QStringList before = shown();
  Inside(p).params().RefreshView(0);
  return shown() == before;
}

int CellsWrong(const core::ParamImage& image, const core::ParamImage& memory) {
  return static_cast<int>(core::CellDiff::Between(image, memory).size());
}

struct CutCase {
  const char* what;
  bool switchSlots;  // else a preset
  bool send;         // the answer to the question
};

class CutTransfer : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTransfer, TheUnsentPartIsAskedAboutAtTheNextConnect) {
  const CutCase& c = GetParam();
  constexpr int Accepted = 8;
  Session s({"--silent-after-upload", std::to_string(Accepted)}, true);
  ASSERT_TRUE(s.Start()) << s.sim.Error();
  ASSERT_TRUE(s.WaitOnline());
  ui::Program& p = s.P();
  ui::MainFrame& frame = *p.mainFrame();

  if (c.switchSlots) {
    // B keeps the processor's settings; A gets one change in every mode of music and microphone,
    // sent as single values, then the switch back to B goes as blocks.
    frame.copySlotButton->click();
    for (int group : {core::MusicGroup, core::MicGroup}) {
      for (int mode = 0; mode <= core::HighestMode[static_cast<std::size_t>(group)]; ++mode) {
        Inside(p).params().SelectMode(group, mode);
        Inside(p).params().SendParam(static_cast<std::uint16_t>(group * 256 + 0x20), 40 + mode);
      }
      Inside(p).params().SelectMode(group, 0);
    }
    p.session()->CloseStep();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CellsWrong(Inside(p).image(), s.Memory()) == 0; }, 5000));
    frame.switchSlotItem->trigger();
  } else {
    core::ParamImage preset = Inside(p).image();
    for (int number = 0; number < core::BlockTotal; ++number) {
      const core::BlockId id = core::UploadBlockId(number);
      preset[core::CellIndex(id.group, id.mode, number == 0 ? 0x0C : 0x20)] = 30 + number;
    }
    const QString file = QString::fromStdString(s.sim.Folder()) + "/cut.dat";
    ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(file.toStdString()), preset).ok);
    s.pc->dialogs.script.files = {file};
    s.pc->dialogs.script.answers = {true};
    p.systemWindow()->LoadPreset();
  }
  ASSERT_TRUE(Inside(p).uploadTimer().IsActive());

  // The processor accepts eight blocks and falls silent; the upload's remaining ticks are
  // driven here instead of waited out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Blocks(s.sim.Log(), "rx").size() == Accepted + 1; }, 20000));
  QTest::qWait(300);
  Inside(p).uploadTimer().Stop();
  for (int tick = Inside(p).linkControl()->UploadTicks; tick <= core::UploadTickLimit; ++tick)
    Inside(p).linkControl()->UploadTick();
  ASSERT_EQ(s.pc->Messages().back(), "Time out!");
  const core::ParamImage wanted = Inside(p).image();
  EXPECT_GT(CellsWrong(wanted, s.Memory()), 0) << "the processor holds a mix";
  EXPECT_TRUE(WindowShowsImage(p)) << "the window shows what the image holds";

  // The next connect: the processor answers again, its mix is read, and the question comes.
  s.pc->dialogs.script.questions.clear();
  s.pc->dialogs.script.answers = {c.send};
  p.parameterWindow()->ConnectButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.pc->dialogs.script.questions.empty(); }, 30000));
  EXPECT_TRUE(s.pc->dialogs.script.questions[0].text.contains(
      c.switchSlots ? QStringLiteral("A/B 切换写入中断") : QStringLiteral("预设“cut.dat”写入中断")))
      << s.pc->dialogs.script.questions[0].text.toStdString();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !Inside(p).uploadTimer().IsActive() && !Inside(p).downloadTimer().IsActive(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return CellsWrong(Inside(p).image(), s.Memory()) == 0; }, 5000))
      << CellsWrong(Inside(p).image(), s.Memory()) << " cells wrong";
  if (c.send) ExpectSameBlocks(Inside(p).image(), wanted, "every unsent value written");
  EXPECT_TRUE(WindowShowsImage(p));
  EXPECT_TRUE(s.pc->Caption().endsWith("[On-line]"));
  ExpectResponsive(s.beat, c.what);
}

// Two stepper clicks while a slow line (9600 baud) reads the processor: one in a block already
// read, one in a block still to come.
TEST(UnsentValues, EditsDuringADownloadAreAskedAboutAtItsEnd) {
  for (const bool send : {true, false}) {
    SCOPED_TRACE(send ? "Yes" : "No");
    Session s({"--baud", "9600"}, true);
    ASSERT_TRUE(s.sim.Started()) << s.sim.Error();
    ASSERT_TRUE(s.Start());
    ui::Program& p = s.P();
    s.pc->dialogs.script.answers = {send};
    ASSERT_TRUE(QTest::qWaitFor([&] { return Inside(p).link().BlockCount[core::MusicGroup] >= 1; }, 20000));
    ASSERT_TRUE(Inside(p).downloadTimer().IsActive());
    auto* level = p.parameterWindow()->Control<ui::Stepper>("UpDown7");  // music mode 0, read
    auto* repeat = p.parameterWindow()->Control<ui::Stepper>(ui::IdsOf(0x031E).controls[0]);  // effect, to come
    ASSERT_TRUE(level && repeat);
    level->ArrowClick(level->Position() < 240 ? ui::StepDirection::Up : ui::StepDirection::Down);
    repeat->ArrowClick(repeat->Position() < 1 ? ui::StepDirection::Up : ui::StepDirection::Down);
    const int levelCell = Inside(p).params().CellOf(p.parameterWindow()->Bindings().AddressOf(level));
    const int repeatCell = Inside(p).params().CellOf(0x031E);
    const std::int32_t levelValue = Inside(p).image()[levelCell], repeatValue = Inside(p).image()[repeatCell];
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.pc->dialogs.script.questions.empty(); }, 30000));
    EXPECT_TRUE(s.pc->dialogs.script.questions[0].text.startsWith(
        QStringLiteral("2 个值没有到达处理器：读取处理器设置时修改 2 个")))
        << s.pc->dialogs.script.questions[0].text.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Inside(p).uploadTimer().IsActive() && !Inside(p).downloadTimer().IsActive(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CellsWrong(Inside(p).image(), s.Memory()) == 0; }, 5000))
        << CellsWrong(Inside(p).image(), s.Memory()) << " cells wrong";
    EXPECT_EQ(CellsWrong(Inside(p).image(), s.factory), send ? 2 : 0);
    EXPECT_EQ(Inside(p).image()[levelCell] == levelValue && Inside(p).image()[repeatCell] == repeatValue, send)
        << "both edits written";
    EXPECT_TRUE(WindowShowsImage(p));
  }
}

INSTANTIATE_TEST_SUITE_P(Cut, CutTransfer,
                         ::testing::Values(CutCase{"preset, Yes", false, true}, CutCase{"preset, No", false, false},
                                           CutCase{"A/B switch, Yes", true, true},
                                           CutCase{"A/B switch, No", true, false}),
                         [](const auto& info) {
                           return std::string(info.param.switchSlots ? "Switch" : "Preset") +
                                  (info.param.send ? "Yes" : "No");
                         });

}  // namespace
