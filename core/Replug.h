// Serial adapters coming and going: the hot-plug messages of the system (a kernel uevent or
// udev's account of one) read into what the link needs, and the rule that brings the link
// back by itself when the adapter it lost is plugged in again.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/LinkControl.h"

namespace core {

struct AdapterEvent {
  bool added = false;              // else removed
  std::string device;              // "/dev/ttyUSB0"
  std::string serial;              // the adapter's serial number as udev tells it, "" if unknown
  std::vector<std::string> links;  // its stable names, such as /dev/serial/by-id/...
};

// A uevent message: "ACTION@DEVPATH" and NUL-separated KEY=VALUE pairs (the kernel's form; a
// udev account is handed over as the same pairs). Returns the pairs; empty for a message of
// no known form.
std::map<std::string, std::string> ParseUevent(const char* bytes, std::size_t count);
// An added or removed serial line (subsystem "tty", a device node that is no virtual
// console), or nullopt for anything else.
std::optional<AdapterEvent> SerialAdapterEvent(const std::map<std::string, std::string>& properties);

// Remembers the adapter of the last link that went on-line, and once that link was lost with
// its port, knows it again when it comes back: by serial number, by a stable name it shares,
// else by its device name.
class ReplugTracker {
 public:
  // From the status bar's results: a completed download names the port, a lost port arms.
  void OnTransferResult(const TransferResult& result);
  void OnRemoved(const AdapterEvent& adapter);
  // The port name to connect to now ("" for none): the name the user gave when the adapter
  // still has it, else its new device.
  std::string OnAdded(const AdapterEvent& adapter);
  bool Armed() const { return lost_; }

 private:
  bool Names(const AdapterEvent& adapter, const std::string& name) const;

  std::string port_;   // the port of the last download
  bool lost_ = false;  // that port was lost while in use
  std::optional<AdapterEvent> removed_;  // how that adapter looked when it went
};

}  // namespace core
