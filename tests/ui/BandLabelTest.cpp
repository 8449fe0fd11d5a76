// The two-line label under the curve always tells the selected band's values as stored now,
// whichever way they changed: a download, a loaded preset, undo and redo, A/B, a mode change.
#include <QToolButton>
#include <functional>

#include "ProgramFixture.h"
#include "ProgramInternals.h"
#include "core/Preset.h"
#include "core/session/Session.h"
#include "eq/EqResponse.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

class BandLabel : public testing_support::ProgramFixture {
 public:
  // For the changes of the table below.
  using ProgramFixture::dialogs;
  using ProgramFixture::program;
  using ProgramFixture::scratch;

 protected:
  void SetUp() override {
    Start();
    Inside(*program).portCheckTimer().Stop();
    program->session()->history().Clear();
  }

  ui::ChartSeries& labels() { return *window().Chart()->Series("Series2"); }

 public:
  ui::ParameterWindow& window() { return *program->parameterWindow(); }
  void Set(int mode, int offset, std::int32_t value) {
    Inside(*program).image()[core::CellIndex(1, mode, offset)] = value;
  }

  // Types into a value edit as the user does and leaves it with Enter.
  void Type(const char* edit, const QString& text) {
    auto* e = window().Control<ui::HintEdit>(edit);
    ASSERT_NE(e, nullptr) << edit;
    window().Equaliser().OnValueEditClicked(e);
    e->setText(text);
    QChar enter('\r');
    window().Equaliser().OnValueEditKey(e, enter);
    program->session()->CloseStep();
  }
};

// Music band 10 (gain 0x011B, Q 0x011C, frequency 0x011D) is the selected band throughout.
struct Change {
  const char* tag;
  std::function<void(BandLabel&)> run;
  double hz, dB;
  const char* second;
};

void PrintTo(const Change& change, std::ostream* os) { *os << change.tag; }

class BandLabelAfter : public BandLabel, public ::testing::WithParamInterface<Change> {};

TEST_P(BandLabelAfter, ShowsTheSelectedBandAsStored) {
  const Change& change = GetParam();
  Type("RzEdit10", "-0.5");
  ASSERT_EQ(labels().Label(1), "G:-0.5dB Q:1.0");
  change.run(*this);
  EXPECT_EQ(labels().Label(0), QString("Fre:%1.0Hz").arg(change.hz));
  EXPECT_EQ(labels().Label(1), change.second);
  // Under the marker for a cut, at the band's frequency.
  EXPECT_DOUBLE_EQ(labels().X(1), eq::FreqToX(change.hz));
  EXPECT_NEAR(labels().Y(1), change.dB + (change.dB >= 0 ? 5.9 : -5.8), 1e-4);
}

const Change Changes[] = {
    // The band's Q and frequency, and a microphone band's gain.
    {"Download",
     [](BandLabel& t) {
       t.Set(0, 28, 25);
       t.Set(0, 29, 8000);
       Inside(*t.program).image()[core::CellIndex(2, 0, 6)] = 150;
       Inside(*t.program).params().RefreshView(0);  // as the end of every download does
     },
     8000, -0.5, "G:-0.5dB Q:2.5"},
    {"OffLinePresetLoad",
     [](BandLabel& t) {
       core::ParamImage file = Inside(*t.program).image();
       file[core::CellIndex(1, 0, 27)] = 120;
       file[core::CellIndex(1, 0, 28)] = 40;
       const QString path = t.scratch.filePath("room.dat");
       ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(path.toStdString()), file).ok);
       t.dialogs.files = {path};
       t.dialogs.answers = {true, true};
       t.program->systemWindow()->LoadPreset();
       ASSERT_EQ(Inside(*t.program).params().Value(0x011C), 40);
     },
     10000, 0.0, "G:0.0dB Q:4.0"},
    {"UndoOfAQ",
     [](BandLabel& t) {
       t.Type("RzEdit30", "2.0");
       t.program->session()->Undo();
     },
     10000, -0.5, "G:-0.5dB Q:1.0"},
    {"RedoOfAQ",
     [](BandLabel& t) {
       t.Type("RzEdit30", "2.0");
       t.program->session()->Undo();
       t.program->session()->Redo();
     },
     10000, -0.5, "G:-0.5dB Q:2.0"},
    {"SwitchToB",
     [](BandLabel& t) {
       t.program->mainFrame()->copySlotButton->click();
       t.Type("RzEdit30", "3.0");
       t.program->mainFrame()->slotBButton->click();
     },
     10000, -0.5, "G:-0.5dB Q:1.0"},
    // Its band 10 has the gain of mode 1's.
    {"MusicMode2WithTheSameGain",
     [](BandLabel& t) {
       t.Set(1, 27, 115);
       t.Set(1, 28, 45);
       t.Set(1, 29, 12000);
       t.window().Control<ui::Stepper>("UpDown35")->ArrowClick(ui::StepDirection::Up);
     },
     12000, -0.5, "G:-0.5dB Q:4.5"},
};
INSTANTIATE_TEST_SUITE_P(Changes, BandLabelAfter, ::testing::ValuesIn(Changes),
                         [](const ::testing::TestParamInfo<Change>& info) {
                           return std::string(info.param.tag);
                         });

// A drag of the high-pass marker labels only the frequency; a refresh keeps both lines where
// they belong, and a blanked label stays blank.
TEST_F(BandLabel, KeepsTheHighPassLineAndStaysBlankOnceCleared) {
  Type("RzEdit10", "-0.5");
  window().ShowParam(0x011E, 80);
  window().ShowBandLabel(0x011E);
  Set(0, 28, 30);
  Inside(*program).params().RefreshView(0);
  EXPECT_EQ(labels().Label(0), "Fre:80.0Hz");
  EXPECT_DOUBLE_EQ(labels().X(0), eq::FreqToX(80));
  EXPECT_EQ(labels().Label(1), "G:-0.5dB Q:3.0");

  window().ClearBandLabels();
  Set(0, 28, 50);
  Inside(*program).params().RefreshView(0);
  EXPECT_EQ(labels().Label(0), " ");
  EXPECT_EQ(labels().Label(1), " ");
}

}  // namespace
