// Hot-plug messages and finding the lost adapter again.
#include "core/Replug.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace core {

std::map<std::string, std::string> ParseUevent(const char* bytes, std::size_t count) {
  std::map<std::string, std::string> properties;
  std::size_t start = 0;
  bool first = true;
  while (start < count) {
    std::size_t end = start;
    while (end < count && bytes[end] != '\0') ++end;
    const std::string field(bytes + start, end - start);
    start = end + 1;
    // The kernel's header "add@/devices/..." holds nothing the pairs do not.
    if (first && field.find('@') != std::string::npos && field.find('=') == std::string::npos) {
      first = false;
      continue;
    }
    first = false;
    const auto equals = field.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    properties.emplace(field.substr(0, equals), field.substr(equals + 1));
  }
  return properties;
}

std::optional<AdapterEvent> SerialAdapterEvent(const std::map<std::string, std::string>& properties) {
  const auto value = [&](const char* key) {
    const auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second;
  };
  const std::string action = value("ACTION");
  if ((action != "add" && action != "remove") || value("SUBSYSTEM") != "tty") return std::nullopt;
  std::string device = value("DEVNAME");
  if (device.empty()) return std::nullopt;
  if (!device.starts_with('/')) device = "/dev/" + device;
  const std::string base = device.substr(device.rfind('/') + 1);
  // Virtual consoles (tty, tty0 ... tty63), the console and the pseudo-terminal multiplexer
  // come and go with the system, never as adapters. (A pseudo-terminal sends no uevents.)
  const bool console = base == "tty" || base == "console" || base == "ptmx" ||
                       (base.size() > 3 && base.starts_with("tty") &&
                        std::all_of(base.begin() + 3, base.end(), [](unsigned char c) { return std::isdigit(c); }));
  if (console) return std::nullopt;
  AdapterEvent event;
  event.added = action == "add";
  event.device = device;
  event.serial = value("ID_SERIAL");
  std::istringstream links(value("DEVLINKS"));
  for (std::string link; links >> link;) event.links.push_back(link);
  return event;
}

bool ReplugTracker::Names(const AdapterEvent& adapter, const std::string& name) const {
  return adapter.device == name || std::find(adapter.links.begin(), adapter.links.end(), name) != adapter.links.end();
}

void ReplugTracker::OnTransferResult(const TransferResult& result) {
  if (result.outcome == TransferOutcome::DownloadDone) {
    port_ = result.port;
    lost_ = false;
    removed_.reset();
  } else if (result.outcome == TransferOutcome::PortLost && !port_.empty() && result.port == port_) {
    lost_ = true;
  }
}

void ReplugTracker::OnRemoved(const AdapterEvent& adapter) {
  // The message may come before or after the port's own failure: both are kept.
  if (!port_.empty() && Names(adapter, port_)) removed_ = adapter;
}

std::string ReplugTracker::OnAdded(const AdapterEvent& adapter) {
  if (!lost_) return {};
  // The strongest sign that is known decides: a serial number, else a stable name, else the
  // device name (all the kernel alone tells).
  bool same = Names(adapter, port_);
  if (removed_ && !removed_->serial.empty()) {
    same = removed_->serial == adapter.serial;
  } else if (removed_) {
    same = same || std::any_of(removed_->links.begin(), removed_->links.end(),
                               [&](const std::string& link) { return Names(adapter, link); });
  }
  if (!same) return {};
  lost_ = false;  // one reconnection; a failed one is told as any connect's
  return Names(adapter, port_) ? port_ : adapter.device;
}

}  // namespace core
