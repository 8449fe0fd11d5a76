// The simulator's state file: round trip, partial files, damaged files left untouched, and saves
// that never write through a planted link nor replace a read-only file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../core/ScratchFolder.h"
#include "core/Frames.h"
#include "sim/Factory.h"
#include "sim/StateFile.h"

namespace {

TEST(StateFile, RoundTripKeepsEveryBlockCell) {
  core::ParamImage image = sim::FactorySettings();
  for (int number = 0; number < core::BlockTotal; ++number) {
    const core::BlockId id = core::UploadBlockId(number);
    // Each block gets its own value near the top of the 0..65535 range: with 21 blocks these run
    // from 65535 down to 65515, so blocks swapped on the way through the text would not compare
    // equal.
    image[core::CellIndex(id.group, id.mode, 68)] = 65535 - number;
  }
  // Starts as a default image, not a factory copy, so a cell the text dropped would show wherever
  // its default differs.
  core::ParamImage read;
  ASSERT_EQ(sim::ParseState(sim::FormatState(image), read), "");
  EXPECT_EQ(read, image);
}

TEST(StateFile, BlocksTheFileLeavesOutKeepTheirValues) {
  const core::ParamImage factory = sim::FactorySettings();
  // A block line is block number, group, mode, then ModeBlockSize values; here block 7 is group 2
  // mode 0. The "#" line must be skipped by the parser.
  std::string line = "# only one block\n7 2 0";
  for (int j = 0; j < core::ModeBlockSize; ++j) line += " " + std::to_string(j);
  core::ParamImage image = factory;
  ASSERT_EQ(sim::ParseState(line + "\n", image), "");
  for (int j = 0; j < core::ModeBlockSize; ++j) EXPECT_EQ(image.Cell(2, 0, j), j);
  // Group 1 mode 0 is block 1, which the text doesn't mention, so its cell must still hold the
  // factory value and not a cleared one.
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
    // rfind from position 0 matches only a prefix, so a message may say more after the expected
    // words.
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
  // A missing file returns no error and leaves the passed image as it was.
  EXPECT_EQ(loaded, core::ParamImage{});

  image[core::CellIndex(3, 7, 40)] = 12345;
  ASSERT_EQ(sim::SaveStateFile(path, image), "");
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  ASSERT_EQ(sim::LoadStateFile(path, loaded), "");
  EXPECT_EQ(loaded, image);

  // `loaded` still holds the image read above, so the comparison below shows that a failed load
  // changes nothing.
  std::ofstream(path) << "garbage\n";
  const std::string error = sim::LoadStateFile(path, loaded);
  EXPECT_NE(error.find(path), std::string::npos);
  EXPECT_EQ(loaded, image);
  std::filesystem::remove_all(dir);
}

using testing_support::ReadAll;

// `scratch_` must stay declared before `dir_`: members are initialised in that order, and `dir_`
// takes its path from `scratch_`.
class StateFileOnDisk : public testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"sim-state-links-" + std::to_string(::getpid()) + "-"};
  const std::filesystem::path dir_ = scratch_.Path();
};

TEST_F(StateFileOnDisk, SaveNeverWritesThroughAPlantedLink) {
  // Someone who may write the state file's folder (/tmp) points the old fixed temporary name at
  // a file of the user's.
  const std::string path = (dir_ / "memory.txt").string();
  const auto victim = dir_ / "victim";
  std::ofstream(victim) << "precious";
  std::filesystem::create_symlink(victim, path + ".new");
  core::ParamImage image = sim::FactorySettings();
  image[core::CellIndex(1, 2, 3)] = 4242;
  ASSERT_EQ(sim::SaveStateFile(path, image), "");
  EXPECT_EQ(ReadAll(victim), "precious");
  // Had the save renamed the planted link into place, the state file itself would now be a link to
  // the victim.
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(std::filesystem::read_symlink(path + ".new"), victim) << "the planted link is left alone";
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"memory.txt", "memory.txt.new", "victim"})) << "no temporary left";
  core::ParamImage loaded;
  ASSERT_EQ(sim::LoadStateFile(path, loaded), "");
  EXPECT_EQ(loaded, image);
}

TEST_F(StateFileOnDisk, ALinkedStateFileIsFollowedAndAReadOnlyOneKept) {
  const auto real = dir_ / "real.txt", link = dir_ / "memory.txt", locked = dir_ / "locked.txt";
  // A relative target is resolved from the link's own folder. It doesn't exist yet, so the save
  // has to create it through the link.
  std::filesystem::create_symlink("real.txt", link);
  const core::ParamImage image = sim::FactorySettings();
  ASSERT_EQ(sim::SaveStateFile(link.string(), image), "");
  // A rename onto the link's own path would have replaced the link with a plain file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), sim::FormatState(image));

  std::ofstream(locked) << "kept";
  // Renaming over a file needs write permission on its folder, not on the file, so mode 0444 alone
  // would not stop a save that replaces by rename.
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const std::string error = sim::SaveStateFile(locked.string(), image);
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(locked), "kept");
}

TEST_F(StateFileOnDisk, LoadRefusesWhatIsNoStateFileWithoutReadingIt) {
  const auto fifo = dir_ / "fifo", large = dir_ / "large";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::ofstream(large).close();
  // Grows the empty file to one byte past the limit without writing any content; the error must
  // quote that size.
  std::filesystem::resize_file(large, sim::StateFileLimit + 1);
  const struct {
    std::filesystem::path file;
    std::string reason;
  } cases[] = {{fifo, "FIFO"}, {large, std::to_string(sim::StateFileLimit + 1) + " bytes"}, {dir_, "folder"}};
  for (const auto& c : cases) {
    core::ParamImage image = sim::FactorySettings();
    // Opening a FIFO for reading normally waits for a writer, so the load runs on its own thread,
    // where a hang becomes a test failure after 20 s.
    auto load = std::async(std::launch::async, [&] { return sim::LoadStateFile(c.file.string(), image); });
    if (load.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      ADD_FAILURE() << c.file << ": the load blocked";
      // Opening the write end frees a reader stuck in open, and closing it gives that reader end
      // of file; otherwise get() below could wait forever. With O_NONBLOCK this open fails at once
      // if nobody is reading, hence the check on the descriptor.
      const int release = ::open(c.file.c_str(), O_WRONLY | O_NONBLOCK);
      if (release >= 0) ::close(release);
    }
    const std::string error = load.get();
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(image, sim::FactorySettings());
  }
}

}  // namespace
