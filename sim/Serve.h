// The simulator's loop: moves bytes between a line and the processor model on the real clock,
// writes the frame log and keeps the state file up to date.
#pragma once

#include <atomic>
#include <optional>
#include <ostream>
#include <string>

#include "sim/Line.h"
#include "sim/Processor.h"

namespace sim {

// One log line without its newline: "0.104211 rx FC A1 00 02 00 01 A0".
std::string LogLine(const LogEntry& entry);

struct ServeOptions {
  std::optional<Time> unplugAfter;  // close the line then, as if the cable were pulled
  std::string statePath;            // "" keeps the memory in this run only
  std::ostream* log = nullptr;      // frame log, flushed line by line
};

enum class ServeEnd { Stopped, Unplugged, LineFailed };
struct ServeResult {
  ServeEnd end = ServeEnd::Stopped;
  std::string error;  // a failing line or state file
};

// Runs until `stop` becomes true (it is checked at least every 100 ms), the unplug time has
// come or the line fails. The processor's clock starts at zero when this is called.
ServeResult Serve(Line& line, Processor& processor, const ServeOptions& options,
                  const std::atomic<bool>& stop);

}  // namespace sim
