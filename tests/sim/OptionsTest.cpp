// ds521-sim's command line: every option parses, bad values are refused, help names them all.
#include <gtest/gtest.h>

#include "sim/Options.h"

namespace {

// Passes argument lists to the simulator's parser and checks the resulting options, the defaults
// and the error text. The parser returns options and error together, with an empty error meaning
// success, so a caller has to look at the error before using the options. The help text is checked
// against a list of options kept here by hand, which has to grow with the parser.
TEST(Options, EveryOptionParses) {
  // The numbers given to the block faults all differ, so a value stored in the wrong field would
  // be noticed. --device is missing because it cannot be combined with --link; it is parsed by
  // itself at the end.
  const sim::ParsedOptions p = sim::ParseOptions(
      {"--link", "/tmp/ds521", "--state", "s.txt", "--log", "l.txt", "--baud", "115200", "--no-pace",
       "--corrupt-block", "3", "--drop-ack", "0", "--split-block", "20", "--silent-after-blocks", "21",
       "--reject-upload", "7", "--silent-after-upload", "4", "--no-probe-replies", "--unplug-after", "2.5",
       "--junk-before", "5", "--junk-around-blocks", "--slow-connect", "0.8"});
  ASSERT_EQ(p.error, "");
  const sim::Options& o = p.options;
  EXPECT_EQ(o.link, "/tmp/ds521");
  EXPECT_EQ(o.state, "s.txt");
  EXPECT_EQ(o.log, "l.txt");
  EXPECT_EQ(o.baud, 115200);
  EXPECT_FALSE(o.pace);
  EXPECT_EQ(o.faults.corruptBlock, 3);
  EXPECT_EQ(o.faults.dropAck, 0);
  EXPECT_EQ(o.faults.splitBlock, 20);
  // This one is a count of blocks and may be 21, the whole download. Options that name a block end
  // at 20.
  EXPECT_EQ(o.faults.silentAfterBlocks, 21);
  EXPECT_EQ(o.faults.rejectUpload, 7);
  EXPECT_EQ(o.faults.silentAfterUploads, 4);
  EXPECT_TRUE(o.faults.noProbeReplies);
  EXPECT_DOUBLE_EQ(o.unplugAfter, 2.5);
  EXPECT_EQ(o.faults.junkBefore, 5);
  EXPECT_TRUE(o.faults.junkAroundBlocks);
  // Times are held in microseconds: 0.8 s becomes 800,000.
  EXPECT_EQ(o.faults.slowConnect, sim::Time{800'000});
  EXPECT_FALSE(o.help);

  const sim::ParsedOptions defaults = sim::ParseOptions({});
  EXPECT_EQ(defaults.options.baud, 57600);
  EXPECT_TRUE(defaults.options.pace);
  // Off is -1 because 0 is a valid block number. The unplug time likewise uses a negative value
  // for off.
  EXPECT_EQ(defaults.options.faults.corruptBlock, -1);
  EXPECT_EQ(defaults.options.faults.silentAfterUploads, -1);
  EXPECT_EQ(defaults.options.faults.junkBefore, -1);
  EXPECT_FALSE(defaults.options.faults.junkAroundBlocks);
  EXPECT_EQ(defaults.options.faults.slowConnect, sim::Time{0});
  EXPECT_LT(defaults.options.unplugAfter, 0);
  EXPECT_EQ(sim::ParseOptions({"--device", "/dev/ttyUSB0"}).options.device, "/dev/ttyUSB0");
}

TEST(Options, BadArgumentsAreRefusedWithTheOptionNamed) {
  // Most cases lie just past a limit: 21 for a block number, 22 for a count of blocks, 61 for the
  // connection delay. The rest are a missing value, text in place of a number, an unknown option,
  // and two options that exclude each other.
  const std::vector<std::vector<std::string>> bad = {
      {"--corrupt-block", "21"}, {"--drop-ack", "-1"},     {"--split-block", "x"},
      {"--reject-upload"},       {"--silent-after-blocks", "22"}, {"--baud", "fast"},
      {"--unplug-after", "-2"},  {"--frobnicate"},          {"--link", "a", "--device", "b"},
      {"--silent-after-upload", "21"}, {"--junk-before", "21"}, {"--slow-connect", "-1"},
      {"--slow-connect", "61"},
  };
  for (const auto& args : bad) {
    const std::string error = sim::ParseOptions(args).error;
    EXPECT_NE(error, "") << args[0];
    // The error must contain the option's own name, which is the first argument in each case here.
    EXPECT_NE(error.find(args[0]), std::string::npos) << error;
  }
}

TEST(Options, HelpDocumentsEveryOption) {
  const std::string help = sim::HelpText();
  // The operand is part of the search, so the help must show that an option takes a value and not
  // just its name.
  for (const char* option : {"--link PATH", "--device PATH", "--baud N", "--no-pace", "--state FILE",
                             "--log FILE", "--corrupt-block K", "--drop-ack K", "--split-block K",
                             "--silent-after-blocks K", "--reject-upload K", "--silent-after-upload K", "--no-probe-replies",
                             "--unplug-after SECONDS", "--junk-before K", "--junk-around-blocks",
                             "--slow-connect SECONDS", "--help"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_TRUE(sim::ParseOptions({"--help"}).options.help);
}

}  // namespace
