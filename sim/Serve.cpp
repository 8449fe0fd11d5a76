// The poll loop between the line and the processor model.
#include "sim/Serve.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sim/StateFile.h"

namespace sim {
namespace {

// Moves bytes between a line and the processor model in a single thread. Each turn takes the
// output that is due, writes it, saves the memory if it changed, then sleeps in poll until input
// arrives or the model's next wake or the unplug time comes. Bytes read go back into the model
// stamped with the loop's own clock. ServedProcessor runs the same loop on a second thread and
// steers it through two atomics, the stop flag and the hold on the state file.
constexpr Time MaxWait{100'000};
constexpr Time SaveDelay{200'000};  // a slider drag saves a few times a second, not per frame

}  // namespace

// Splits the microseconds into whole seconds and a six-digit rest: 2000050 gives 2.000050.
std::string LogLine(const LogEntry& entry) {
  char head[48];
  const long long us = entry.time.count();
  const char* kind = entry.kind == LogKind::Received ? "rx" : entry.kind == LogKind::Sent ? "tx" : "rx-junk";
  std::snprintf(head, sizeof head, "%lld.%06lld %s", us / 1'000'000, us % 1'000'000, kind);
  std::string line = head;
  for (const std::uint8_t b : entry.bytes) {
    // Exactly a space, two hex digits and the terminating zero.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", b);
    line += hex;
  }
  return line;
}

ServeResult Serve(Line& line, Processor& processor, const ServeOptions& options,
                  const std::atomic<bool>& stop) {
  // The steady clock ignores changes of the system time, so the model gets times that do not go
  // backwards, as it requires.
  const auto origin = std::chrono::steady_clock::now();
  auto now = [origin] {
    return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now() - origin);
  };
  if (options.log) {
    // The lambda stays in the processor after Serve returns, so the stream must outlive the
    // processor's use.
    processor.SetLog([log = options.log](const LogEntry& e) { *log << LogLine(e) << std::endl; });
  }

  ServeResult result;
  // The memory at entry counts as saved, so a run that changes nothing writes no file.
  std::uint64_t savedRevision = processor.Revision();
  Time lastSave{};
  bool held = false;     // the state file was held until now
  bool failing = false;  // the last write failed and was told
  // `force` skips only the delay: a held file and an unchanged memory still stop the write.
  auto save = [&](bool force) {
    if (options.statePath.empty()) return;
    if (options.holdStateFile && options.holdStateFile->load()) {
      held = true;
      return;
    }
    // A hold seen by an earlier call and now over causes one write, even with an unchanged
    // revision or within the delay.
    const bool released = std::exchange(held, false);
    if (!released && processor.Revision() == savedRevision) return;
    if (!released && !force && now() - lastSave < SaveDelay) return;
    const std::string error = SaveStateFile(options.statePath, processor.Memory());
    if (!error.empty()) {
      if (result.error.empty()) result.error = error;
      if (!failing && options.onStateFileError) options.onStateFileError(error);
    }
    failing = !error.empty();
    savedRevision = processor.Revision();
    lastSave = now();
  };

  Bytes pending;  // taken from the model, not yet accepted by the line
  std::uint8_t buffer[4096];
  while (!stop.load()) {
    Time t = now();
    if (options.unplugAfter && t >= *options.unplugAfter) {
      line.Close();
      result.end = ServeEnd::Unplugged;
      break;
    }
    const Bytes out = processor.TakeOutput(t);
    pending.insert(pending.end(), out.begin(), out.end());
    // A partial write removes only what was accepted; if the line takes no more, the rest waits
    // for POLLOUT.
    while (!pending.empty()) {
      const ssize_t n = ::write(line.Fd(), pending.data(), pending.size());
      if (n > 0) {
        pending.erase(pending.begin(), pending.begin() + n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
      result.end = ServeEnd::LineFailed;
      result.error = std::string("write: ") + std::strerror(errno);
      // This return bypasses the save after the loop.
      save(true);
      return result;
    }
    save(false);

    // The cap also gives a save put off by SaveDelay its turn on a quiet line.
    Time wait = MaxWait;
    if (const auto wake = processor.NextWake()) wait = std::clamp(*wake - t, Time{0}, MaxWait);
    if (options.unplugAfter) wait = std::clamp(*options.unplugAfter - t, Time{0}, wait);
    // POLLOUT is asked for only with bytes pending; an idle writable line would otherwise wake
    // poll at once.
    pollfd p{line.Fd(), static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
    // Round up, so that the loop does not spin through the last part of a millisecond.
    const int ms = static_cast<int>((wait.count() + 999) / 1000);
    const int ready = ::poll(&p, 1, ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      result.end = ServeEnd::LineFailed;
      result.error = std::string("poll: ") + std::strerror(errno);
      break;
    }
    if (ready == 0) continue;
    // Input is tested before hang-up, so bytes that came with it are still read.
    if (p.revents & POLLIN) {
      const ssize_t n = ::read(line.Fd(), buffer, sizeof buffer);
      if (n > 0) {
        processor.Receive(buffer, static_cast<std::size_t>(n), now());
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        result.end = ServeEnd::LineFailed;
        result.error = n == 0 ? "the line was closed" : std::string("read: ") + std::strerror(errno);
        break;
      }
    } else if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      result.end = ServeEnd::LineFailed;
      result.error = "the line failed";
      break;
    }
  }
  save(true);
  return result;
}

std::string ServedProcessor::Start(const core::ParamImage& memory, const core::ParamImage& factory,
                                   ServeOptions options, bool holdStateFile) {
  if (std::string error = line_.OpenPseudoTerminal(); !error.empty()) return error;
  processor_ = std::make_unique<Processor>(memory, factory);
  // Set before the thread starts; it replaces any hold pointer in the caller's options.
  holdStateFile_ = holdStateFile;
  options.holdStateFile = &holdStateFile_;
  thread_ = std::thread([this, options = std::move(options)] { Serve(line_, *processor_, options, stop_); });
  return "";
}

// The thread uses the line and the processor, so it is joined before either goes.
ServedProcessor::~ServedProcessor() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  line_.Close();
}

}  // namespace sim
