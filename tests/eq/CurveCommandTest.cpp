// "ds521-preset curve" on preset files written by the program's own save.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CurveCommand.h"
#include "core/Catalogue.h"
#include "core/Preset.h"
#include "eq/EqResponse.h"

namespace {

// Runs the curve command inside the test process on presets that are built cell by cell in image,
// saved to a file and passed by path. Expected() computes the rows from image and not from the
// file, so a cell changed after Save() alters only the expected side; some tests rely on this.
// Run() empties both streams first, so out and err show the latest call alone. Modes and
// equalisers count from 0 in the image, while --mode counts from 1: mode 2 in SetCell is "--mode
// 3".
class CurveCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps tests apart when several run at the same time.
    dir = std::filesystem::temp_directory_path() /
          ("eq-curve-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    core::WriteEqDefaults(image);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Save() {
    // The blank in the name also takes a path with a space through saving and reading.
    const std::filesystem::path file = dir / "preset 1.dat";
    const core::PresetWriteResult r = core::SavePresetFile(file, image);
    EXPECT_TRUE(r.ok) << r.message;
    return file.string();
  }
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return CurveCommand(args, out, err);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The rows the command must print: the chart's computation on the same image and flags.
  std::vector<std::string> Expected(int eqIndex, int mode) {
    eq::EqCurveCalculator calc;
    const eq::EqCurves& c = calc.Compute(image, eqIndex, mode, eq::CurveStateFromImage(image, eqIndex, mode));
    std::vector<std::string> rows{c.hasSecond ? "x,hz,db_a,db_b" : "x,hz,db"};
    char line[96];
    for (int x = 1; x <= eq::CurvePoints; ++x) {
      // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as
      // "-0.000". The columns count from 1 and the arrays from 0, hence x - 1.
      const double a = c.first[static_cast<std::size_t>(x - 1)] + 0.0, b = c.second[static_cast<std::size_t>(x - 1)] + 0.0;
      if (c.hasSecond) std::snprintf(line, sizeof line, "%d,%.1f,%.3f,%.3f", x, eq::XToFreq(x), a, b);
      else std::snprintf(line, sizeof line, "%d,%.1f,%.3f", x, eq::XToFreq(x), a);
      rows.push_back(line);
    }
    return rows;
  }
  void SetCell(int group, int mode, int offset, int value) { image[core::CellIndex(group, mode, offset)] = value; }

  std::filesystem::path dir;
  core::ParamImage image;
  std::ostringstream out, err;
};

TEST_F(CurveCommandTest, PrintsTheChartsCurveOfTheChosenEqualiserAndMode) {
  // Music 3: band 7 at 1000 Hz, Q 1.0, +12 dB; the high-pass at 200 Hz.
  SetCell(core::MusicGroup, 2, 18, 240);
  SetCell(core::MusicGroup, 2, 30, 200);
  const std::string file = Save();
  ASSERT_EQ(Run({file, "--eq", "music", "--mode", "3"}), 0) << err.str();
  const std::vector<std::string> lines = Lines();
  // One heading and 256 points, so lines[x] is the row of column x.
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines, Expected(0, 2));
  EXPECT_EQ(lines[1].substr(0, 7), "1,10.3,");
  EXPECT_EQ(lines[1], "1,10.3,-20.000");  // under the high-pass
  // Column 151, at 1011.3 Hz, lies close to the boosted band's 1000 Hz, so the same row must read
  // 0.000 in a mode without the boost.
  EXPECT_EQ(lines[151].substr(0, 11), "151,1011.3,");
  // Another mode of the same file is flat.
  ASSERT_EQ(Run({"--mode", "1", "--eq", "music", file}), 0);
  // This call also gives the options in another order, with the file last.
  EXPECT_EQ(Lines()[151], "151,1011.3,0.000");
}

TEST_F(CurveCommandTest, AppliesTheFilesBypassFlags) {
  // MIC 2: band 4 boosted, band 5 cut but bypassed; then the whole equaliser bypassed.
  SetCell(core::MicGroup, 1, 9, 200);
  SetCell(core::MicGroup, 1, 12, 40);
  // The band flags start at offset 54 and count from 0, so 54 + 4 is band 5. The gains lie three
  // cells apart: band 4 at 3 * 3 = 9, band 5 at 3 * 4 = 12.
  SetCell(core::MicGroup, 1, 54 + 4, 1);
  SetCell(core::MicGroup, 1, 45, 100);
  std::string file = Save();
  ASSERT_EQ(Run({file, "--eq", "mic", "--mode", "2"}), 0) << err.str();
  const std::vector<std::string> withBand = Lines();
  EXPECT_EQ(withBand, Expected(1, 1));
  // The file still holds 40 for this band while image now holds 120. Equal curves show that a
  // bypassed band's gain has no effect.
  SetCell(core::MicGroup, 1, 12, 120);  // the bypassed band at 0 dB draws the same
  EXPECT_EQ(withBand, Expected(1, 1));

  SetCell(core::MicGroup, 1, 53, 1);
  file = Save();
  ASSERT_EQ(Run({file, "--eq", "mic", "--mode", "2"}), 0);
  const std::vector<std::string> bypassed = Lines();
  // Without this check, a command that ignored the flag at offset 53 would be caught only by the
  // comparison at the end.
  EXPECT_NE(bypassed, withBand);
  SetCell(core::MicGroup, 1, 53, 0);
  SetCell(core::MicGroup, 1, 9, 120);
  // The image now has the equaliser switched on again with bands 4 and 5 at 0 dB. A match with the
  // bypassed output shows that the bypass takes out the bands but leaves the high-pass.
  EXPECT_EQ(bypassed, Expected(1, 1));  // the high-pass alone
}

TEST_F(CurveCommandTest, EffectPrintsBothBlocks) {
  SetCell(core::EffectGroup, 7, 0, 200);   // EFF4, band A-1
  // Band B-1 is set away from 0 dB below, so a flat second curve can come only from this flag.
  SetCell(core::EffectGroup, 7, 49, 1);    // second block bypassed
  SetCell(core::EffectGroup, 7, 15, 30);   // band B-1
  const std::string file = Save();
  ASSERT_EQ(Run({file, "--eq", "effect", "--mode", "8"}), 0) << err.str();
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines, Expected(2, 7));
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines[0], "x,hz,db_a,db_b");
  // The comma is part of the six characters compared, so "-0.000" and "10.000" fail as well as
  // other values.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(lines[i].size() - 6), ",0.000") << lines[i];
}

TEST_F(CurveCommandTest, RefusedFilesAndWrongUsage) {
  // The command returns 1 for a file it cannot use and 2 for a wrong call. In both cases the
  // reason goes to err and out stays empty, so no partial table is printed.
  EXPECT_EQ(Run({(dir / "missing.dat").string(), "--eq", "music", "--mode", "1"}), 1);
  EXPECT_FALSE(err.str().empty());
  EXPECT_TRUE(out.str().empty());

  const std::string good = Save();
  std::vector<std::string> lines;
  {
    std::ifstream in(good);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // This drops the 101st line, so the saved preset must have more than 100 lines.
  lines.erase(lines.begin() + 100);  // the trailer no longer counts the lines
  const std::string damaged = (dir / "damaged.dat").string();
  {
    std::ofstream o(damaged, std::ios::binary);
    for (const std::string& l : lines) o << l << '\n';
  }
  EXPECT_EQ(Run({damaged, "--eq", "music", "--mode", "1"}), 1);
  EXPECT_NE(err.str().find("damaged.dat"), std::string::npos) << err.str();
  EXPECT_TRUE(out.str().empty());

  // The file is good in all of these, so the refusal comes from the arguments alone. Modes 0, 7
  // for music and 9 for effect are out of range; "2x" is a number with text behind it, and the
  // rest lack a part, name an unknown one or give two files.
  const std::vector<std::vector<std::string>> usage = {
      {},
      {good},
      {good, "--eq", "music"},
      {good, "--eq", "bass", "--mode", "1"},
      {good, "--eq", "music", "--mode", "0"},
      {good, "--eq", "music", "--mode", "7"},
      {good, "--eq", "effect", "--mode", "9"},
      {good, "--eq", "mic", "--mode", "2x"},
      {good, "--eq", "mic", "--mode"},
      {good, good, "--eq", "mic", "--mode", "1"},
      {good, "--eq", "mic", "--mode", "1", "--colour"},
  };
  for (const auto& args : usage) {
    EXPECT_EQ(Run(args), 2) << ::testing::PrintToString(args);
    EXPECT_TRUE(out.str().empty());
    EXPECT_FALSE(err.str().empty());
  }
  // Help is no error: it returns 0 and goes to out, where the heading for two curves must appear.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("x,hz,db_a,db_b"), std::string::npos);
}

}  // namespace
