// The simulator's loop: moves bytes between a line and the processor model on the real clock,
// writes the frame log and keeps the state file up to date.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "sim/Line.h"
#include "sim/Processor.h"

namespace sim {

// One log line without its newline: "0.104211 rx FC A1 00 02 00 01 A0".
std::string LogLine(const LogEntry& entry);

struct ServeOptions {
  std::optional<Time> unplugAfter;  // close the line then, as if the cable were pulled
  std::string statePath;            // "" keeps the memory in this run only
  std::ostream* log = nullptr;      // frame log, flushed line by line
  // While this is true the state file is left alone (it could not be read, and nobody has said
  // yet that it may be replaced); once it turns false the memory is written at once.
  const std::atomic<bool>* holdStateFile = nullptr;
  // A state file that could not be written; runs on the serving thread, once until a write
  // succeeds again.
  std::function<void(const std::string& error)> onStateFileError;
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

// A processor on a pseudo-terminal of its own, served by a thread of its own until this object
// goes (the program's demo, the link benchmark).
class ServedProcessor {
 public:
  ServedProcessor() = default;
  ~ServedProcessor();
  ServedProcessor(const ServedProcessor&) = delete;
  ServedProcessor& operator=(const ServedProcessor&) = delete;

  // Returns "" or what went wrong. The state file is held (see ServeOptions) when `holdStateFile`.
  std::string Start(const core::ParamImage& memory, const core::ParamImage& factory, ServeOptions options = {},
                    bool holdStateFile = false);
  std::string Device() const { return line_.DevicePath(); }
  // The state file may be written from now on; the memory is written at once.
  void ReleaseStateFile() { holdStateFile_ = false; }

 private:
  Line line_;
  std::unique_ptr<Processor> processor_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> holdStateFile_{false};
  std::thread thread_;
};

}  // namespace sim
