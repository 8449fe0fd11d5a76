// ds521-ctl's command line read in-process: options before the command, operands after it,
// and every wrong line refused with its reason.
#include "Arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(CtlArguments, OptionsCommandAndOperands) {
  const ctl::ParsedArguments p =
      ctl::ParseArguments({"--port", "/dev/ttyUSB0", "--port", "COM3", "--baud", "115200", "--json", "set", "LOCK=ON",
                           "--port=x"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.arguments.ports, (std::vector<std::string>{"/dev/ttyUSB0", "COM3"}));
  EXPECT_EQ(p.arguments.baud, "115200");
  EXPECT_TRUE(p.arguments.json);
  EXPECT_EQ(p.arguments.command, ctl::Command::Set);
  // After the command everything is an operand, even what looks like an option.
  EXPECT_EQ(p.arguments.operands, (std::vector<std::string>{"LOCK=ON", "--port=x"}));
  EXPECT_TRUE(ctl::ParseArguments({"--help"}).arguments.help);
  EXPECT_EQ(ctl::ParseArguments({"watch"}).arguments.command, ctl::Command::Watch);
}

TEST(CtlArguments, WrongLinesSayWhy) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong{
      {{}, "no command given"},
      {{"--port"}, "--port needs a value"},
      {{"--baud", "fast", "watch"}, "--baud: \"fast\" is not a baud rate"},
      {{"--colour", "watch"}, "unknown option --colour"},
      {{"fetch"}, "unknown command \"fetch\""},
      {{"pull"}, "the command takes one FILE"},
      {{"diff", "a.dat", "b.dat"}, "the command takes one FILE"},
      {{"watch", "now"}, "watch takes no operands"},
      {{"get"}, "get needs at least one NAME"},
      {{"set", "LOCK"}, "\"LOCK\" is no NAME=VALUE"},
      // Several ports: each runs the command, so one port twice would be opened twice.
      {{"--port", "a", "--port", "b", "watch"}, "watch takes one --port"},
      {{"--port", "a", "--port", "b", "--port", "a", "get", "LOCK"}, "--port a is given twice"},
  };
  for (const auto& [args, error] : wrong) EXPECT_EQ(ctl::ParseArguments(args).error, error) << error;
}

TEST(CtlArguments, EachPortWritesItsOwnFile) {
  const std::vector<std::pair<std::string, std::string>> paths{
      {"room.dat", "room-3.dat"},
      {"room", "room-3"},
      {"/srv/presets.d/room", "/srv/presets.d/room-3"},
      {"C:\\presets.d\\room.dat", "C:\\presets.d\\room-3.dat"},
      {"shows/.dat", "shows/.dat-3"},
      {"venue.2027.pdf", "venue.2027-3.pdf"},
  };
  for (const auto& [path, expected] : paths) EXPECT_EQ(ctl::PortFilePath(path, 2), expected) << path;
}

}  // namespace
