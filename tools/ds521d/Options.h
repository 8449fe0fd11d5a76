// ds521d's command line.
#pragma once

#include <string>
#include <vector>

namespace daemon_tool {

// One processor served: its port ("" searches every serial port) and its name on the page.
struct ProcessorOption {
  std::string port;
  std::string name;  // "" : "Processor 1", "Processor 2" ...
};

struct Options {
  // One session per --port; none: one session that tries the system's ports.
  std::vector<ProcessorOption> processors;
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
