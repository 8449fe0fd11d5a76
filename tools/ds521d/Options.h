// ds521d's command line.
#pragma once

#include <string>
#include <vector>

namespace daemon_tool {

struct Options {
  std::vector<std::string> ports;  // tried first, in order; none: the system's ports
  std::string baud = "57600";
  std::string serve = "127.0.0.1:8521";
  bool help = false;
};

struct ParsedOptions {
  Options options;
  std::string error;
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace daemon_tool
