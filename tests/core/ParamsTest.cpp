// SendParam's store-and-send rule and RefreshView's order, nesting and suppression.
#include <gtest/gtest.h>

#include <vector>

#include "FakeSerialPort.h"
#include "core/Params.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every call; showing system cells 23..25 runs the mode selector, as the window does.
class RecordingView : public core::IParamView {
 public:
  explicit RecordingView(core::Params& params) : params_(params) {}

  void ShowParam(std::uint16_t address, std::int32_t value) override {
    shown.push_back({address, value, params_.Refreshing});
    if (address >= 0x0017 && address <= 0x0019) params_.SelectMode(address - 0x0017 + 1, value);
  }
  void ShowBypassBoxes() override { ++bypassBoxes; }
  void UpdateEqCurves() override {
    if (!params_.Refreshing) ++curveRedraws;  // the real chart returns at once while refreshing
  }

  struct Shown {
    std::uint16_t address;
    std::int32_t value;
    bool refreshing;
  };
  std::vector<Shown> shown;
  int bypassBoxes = 0;
  int curveRedraws = 0;

 private:
  core::Params& params_;
};

class ParamsTest : public ::testing::Test {
 protected:
  core::ParamImage image;
  testing_support::FakeSerialPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  RecordingView view{params};

  void SetUp() override {
    ASSERT_TRUE(port.OpenPort());
    params.SetView(&view);
  }
  void GoOnline() { link.LinkState = core::LinkOnline; }
};

TEST_F(ParamsTest, StoresInTheCurrentModeAndSendsOnlyWhenOnline) {
  params.CurrentMode[1] = 3;
  link.ProbeMisses = 2;
  params.SendParam(0x0100, 120);
  EXPECT_EQ(image[601 + 207], 120);
  EXPECT_TRUE(port.written.empty());
  EXPECT_EQ(link.ProbeMisses, 2);

  GoOnline();
  params.SendParam(0x0100, 120);
  ASSERT_EQ(port.written.size(), 1u);
  EXPECT_EQ(port.written[0], (Bytes{0xFC, 0xA1, 0x01, 0x00, 0x00, 0x78, 0x16}));
  EXPECT_EQ(link.ProbeMisses, 2) << "the processor never answers an edit: no sign of life";

  // Held after an upload's time-out: on-line, yet only stored.
  params.EditsHeld = true;
  params.SendParam(0x0100, 121);
  EXPECT_EQ(image[601 + 207], 121);
  EXPECT_EQ(port.written.size(), 1u);
}

TEST_F(ParamsTest, WhereEachAddressLands) {
  params.CurrentMode = {0, 2, 4, 7};
  struct Case {
    std::uint16_t address;
    int flat;
  } cases[] = {
      {0x0017, 23},                      // the system never has modes
      {0x011E, 601 + 2 * 69 + 30},       // music high-pass in music mode 2: column 168
      {0x0244, 2 * 601 + 4 * 69 + 68},   // last microphone cell
      {0x033B, 3 * 601 + 7 * 69 + 59},   // last effect band bypass in mode 7
      {0x0405, 4 * 601 + 5},             // spare rows have no modes
      {0x0A10, 10 * 601 + 16},
  };
  for (const auto& c : cases) {
    params.SendParam(c.address, 1000 + c.address);
    EXPECT_EQ(image[c.flat], 1000 + c.address) << std::hex << c.address;
    EXPECT_EQ(params.CellOf(c.address), c.flat);
  }
  EXPECT_EQ(params.CurrentMode[1], 2) << "storing the mode cell does not switch the mode";
}

TEST_F(ParamsTest, AddressOutsideTheTableStoresAndSendsNothing) {
  GoOnline();
  const core::ParamImage before = image;
  params.SendParam(0x0B00, 5);
  params.SendParam(0xFFFF, 5);
  EXPECT_EQ(image, before);
  EXPECT_TRUE(port.written.empty());
  EXPECT_EQ(params.CellOf(0x0B00), -1);
}

// A control that cannot show a value stores back what it shows; the refresh must not let that
// replace the value the processor or a file gave. Every store outside it is told, once.
TEST_F(ParamsTest, StoresWhileRefreshingChangeNothingAndEveryOtherStoreIsTold) {
  std::vector<std::array<int, 3>> told;
  params.OnStore = [&](int cell, std::int32_t before, std::int32_t after) { told.push_back({cell, before, after}); };
  GoOnline();
  image[core::CellIndex(1, 0, 47)] = 0;  // below its stepper's range
  params.Refreshing = true;
  params.SendParam(0x012F, 20);  // what the clamping stepper would store
  params.Refreshing = false;
  EXPECT_EQ(image[core::CellIndex(1, 0, 47)], 0);
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(port.written.empty());

  params.SendParam(0x012F, 30);
  EXPECT_EQ(told, (std::vector<std::array<int, 3>>{{core::CellIndex(1, 0, 47), 0, 30}}));
  EXPECT_EQ(port.written.size(), 1u);
}

TEST_F(ParamsTest, RefreshOfOneGroupShowsItsSixtyNineCells) {
  params.CurrentMode[2] = 4;
  for (int i = 0; i < 69; ++i) image[core::CellIndex(2, 4, i)] = 500 + i;
  params.RefreshView(2);
  ASSERT_EQ(view.shown.size(), 69u);
  for (int i = 0; i < 69; ++i) {
    EXPECT_EQ(view.shown[static_cast<std::size_t>(i)].address, 0x0200 + i);
    EXPECT_EQ(view.shown[static_cast<std::size_t>(i)].value, 500 + i);
    EXPECT_TRUE(view.shown[static_cast<std::size_t>(i)].refreshing);
  }
  EXPECT_EQ(view.bypassBoxes, 1);
  EXPECT_EQ(view.curveRedraws, 1);
  EXPECT_FALSE(params.Refreshing);
}

TEST_F(ParamsTest, FullRefreshOnlineSendsNothingAndTakesModesFromTheSystemBlock) {
  GoOnline();
  image[23] = 2;  // music mode
  image[24] = 5;  // microphone mode
  image[25] = 6;  // effect mode
  image[core::CellIndex(1, 2, 0)] = 111;
  image[core::CellIndex(2, 5, 0)] = 222;
  image[core::CellIndex(3, 6, 0)] = 333;

  params.RefreshView(0);

  EXPECT_TRUE(port.written.empty()) << "no frame while refreshing, nested runs included";
  EXPECT_EQ(params.CurrentMode[1], 2);
  EXPECT_EQ(params.CurrentMode[2], 5);
  EXPECT_EQ(params.CurrentMode[3], 6);
  EXPECT_FALSE(params.Refreshing);
  EXPECT_EQ(view.curveRedraws, 1) << "only the outermost run redraws";

  // The outer run shows 4 x 69 cells after the three nested runs of 69 each, and it shows the
  // blocks of the modes the selectors chose.
  ASSERT_EQ(view.shown.size(), 4u * 69 + 3 * 69);
  std::vector<RecordingView::Shown> outer;
  int nestedLeft = 0;
  for (const auto& s : view.shown) {
    if (nestedLeft > 0) {
      --nestedLeft;
      continue;
    }
    outer.push_back(s);
    if (s.address >= 0x0017 && s.address <= 0x0019) nestedLeft = 69;
  }
  ASSERT_EQ(outer.size(), 276u);
  for (std::size_t k = 0; k < outer.size(); ++k) {
    EXPECT_EQ(outer[k].address, (k / 69) * 256 + k % 69);
    EXPECT_TRUE(outer[k].refreshing);
  }
  EXPECT_EQ(outer[69].value, 111);
  EXPECT_EQ(outer[138].value, 222);
  EXPECT_EQ(outer[207].value, 333);

  // After the refresh, editing sends again.
  params.SendParam(0x0100, 7);
  EXPECT_EQ(port.written.size(), 1u);
}

TEST_F(ParamsTest, ModeSelectorSwitchesTheBlockAndStoresItsPosition) {
  GoOnline();
  params.SelectMode(3, 5);
  EXPECT_EQ(params.CurrentMode[3], 5);
  EXPECT_EQ(image[25], 5);
  // The refresh it ran sent nothing; the mode itself goes out once the refresh is over.
  ASSERT_EQ(port.written.size(), 1u);
  EXPECT_EQ(port.written[0], (Bytes{0xFC, 0xA1, 0x00, 0x19, 0x00, 0x05, 0xBB}));
  EXPECT_EQ(view.shown.size(), 69u);
  EXPECT_EQ(view.shown.front().address, 0x0300);
  EXPECT_EQ(view.curveRedraws, 1);
}

}  // namespace
