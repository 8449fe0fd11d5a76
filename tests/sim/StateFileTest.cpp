// The simulator's state file: round trip, partial files, and damaged files left untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "core/Frames.h"
#include "sim/Factory.h"
#include "sim/StateFile.h"

namespace {

TEST(StateFile, RoundTripKeepsEveryBlockCell) {
  core::ParamImage image = sim::FactorySettings();
  for (int number = 0; number < core::BlockTotal; ++number) {
    const core::BlockId id = core::UploadBlockId(number);
    image[core::CellIndex(id.group, id.mode, 68)] = 65535 - number;
  }
  core::ParamImage read;
  ASSERT_EQ(sim::ParseState(sim::FormatState(image), read), "");
  EXPECT_EQ(read, image);
}

TEST(StateFile, BlocksTheFileLeavesOutKeepTheirValues) {
  const core::ParamImage factory = sim::FactorySettings();
  std::string line = "# only one block\n7 2 0";
  for (int j = 0; j < core::ModeBlockSize; ++j) line += " " + std::to_string(j);
  core::ParamImage image = factory;
  ASSERT_EQ(sim::ParseState(line + "\n", image), "");
  for (int j = 0; j < core::ModeBlockSize; ++j) EXPECT_EQ(image.Cell(2, 0, j), j);
  EXPECT_EQ(image.Cell(1, 0, 0), factory.Cell(1, 0, 0));
}

TEST(StateFile, DamagedTextIsReportedWithItsLineAndChangesNothing) {
  std::string values;
  for (int j = 0; j < core::ModeBlockSize; ++j) values += " 1";
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"0 0 0" + values + "\n1 1 0 5\n", "line 2: expected block number"},
      {"21 0 0" + values, "line 1: no block 21"},
      {"1 2 0" + values, "line 1: block 1 is group 1 mode 0"},
      {"\n0 0 0" + values + " x", "line 2: \"x\" is no whole number"},
      {"0 0 0" + values.substr(2) + " 65536", "line 1: value 65536 lies outside 0..65535"},
      {"0 0 0" + values.substr(2) + " -1", "line 1: value -1 lies outside"},
  };
  const core::ParamImage factory = sim::FactorySettings();
  for (const auto& c : cases) {
    core::ParamImage image = factory;
    const std::string error = sim::ParseState(c.text, image);
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    EXPECT_EQ(image, factory);
  }
}

TEST(StateFile, SaveThenLoadAndAMissingFileIsNoError) {
  const auto dir = std::filesystem::temp_directory_path() / ("sim-state-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "memory.txt").string();
  core::ParamImage image = sim::FactorySettings();
  core::ParamImage loaded;
  EXPECT_EQ(sim::LoadStateFile(path, loaded), "");
  EXPECT_EQ(loaded, core::ParamImage{});

  image[core::CellIndex(3, 7, 40)] = 12345;
  ASSERT_EQ(sim::SaveStateFile(path, image), "");
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  ASSERT_EQ(sim::LoadStateFile(path, loaded), "");
  EXPECT_EQ(loaded, image);

  std::ofstream(path) << "garbage\n";
  const std::string error = sim::LoadStateFile(path, loaded);
  EXPECT_NE(error.find(path), std::string::npos);
  EXPECT_EQ(loaded, image);
  std::filesystem::remove_all(dir);
}

}  // namespace
