// Command-line options of ds521-sim and their help text.
#pragma once

#include <string>
#include <vector>

#include "sim/Processor.h"

namespace sim {

struct Options {
  std::string link;    // symlink to make to the pseudo-terminal
  std::string device;  // a real serial device instead of a pseudo-terminal
  std::string state;   // state file
  std::string log;     // frame log
  int baud = 57600;
  bool pace = true;
  Faults faults;
  double unplugAfter = -1;  // seconds; negative: never
  bool help = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // "" when the arguments are fine
};

// `args` without the program name.
ParsedOptions ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace sim
