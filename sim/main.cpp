// ds521-sim: a software DS521 processor on a pseudo-terminal or a serial device.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "sim/Factory.h"
#include "sim/Line.h"
#include "sim/Options.h"
#include "sim/Processor.h"
#include "sim/Serve.h"
#include "sim/StateFile.h"

namespace {

// Runs one simulated processor from the command line until a signal, the unplug time or a failing
// line ends the loop. Options, state file, log, line and link are prepared in that order, and a
// failure in one of them ends the program before the device name is printed. Signals only set a
// flag that the serving loop checks, so saving and removing the link happen on the normal way out.
// The exit code is 2 for bad options and 1 for other reported errors.
std::atomic<bool> stopRequested{false};

// A handler can interrupt any code, so it only sets the flag. A poll it interrupts returns EINTR,
// and the loop then checks the flag.
void OnSignal(int) { stopRequested.store(true); }

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // With SIGPIPE ignored, a write to a closed pipe returns an error instead of ending the program.
  signal(SIGPIPE, SIG_IGN);
}

// Makes `link` point at `target`; an existing symbolic link is replaced, anything else kept.
std::string MakeLink(const std::string& target, const std::string& link) {
  struct stat st {};
  // lstat looks at the link itself, so a link whose target is gone is found and replaced too.
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return link + ": exists and is no symbolic link; not replaced";
    ::unlink(link.c_str());
  }
  if (::symlink(target.c_str(), link.c_str()) != 0) return link + ": " + std::strerror(errno);
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const sim::ParsedOptions parsed = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "ds521-sim: " << parsed.error << "\nTry 'ds521-sim --help'.\n";
    return 2;
  }
  const sim::Options& o = parsed.options;
  if (o.help) {
    std::cout << sim::HelpText();
    return 0;
  }

  const core::ParamImage factory = sim::FactorySettings();
  // Starting from the factory settings gives a missing state file, or blocks it does not name,
  // defined values.
  core::ParamImage memory = factory;
  if (!o.state.empty()) {
    const std::string error = sim::LoadStateFile(o.state, memory);
    if (!error.empty()) {
      std::cerr << "ds521-sim: " << error << '\n';
      return 1;
    }
  }

  std::ofstream log;
  if (!o.log.empty()) {
    log.open(o.log, std::ios::trunc);
    if (!log) {
      std::cerr << "ds521-sim: " << o.log << ": cannot be written\n";
      return 1;
    }
  }

  sim::Line line;
  const std::string openError = o.device.empty() ? line.OpenPseudoTerminal() : line.OpenDevice(o.device, o.baud);
  if (!openError.empty()) {
    std::cerr << "ds521-sim: " << openError << '\n';
    return 1;
  }
  if (!o.link.empty()) {
    const std::string error = MakeLink(line.DevicePath(), o.link);
    if (!error.empty()) {
      std::cerr << "ds521-sim: " << error << '\n';
      return 1;
    }
  }
  InstallSignalHandlers();

  // The first line of standard output is the device, for scripts and the test harness.
  std::cout << line.DevicePath() << std::endl;
  std::cerr << "ds521-sim: processor on " << (o.link.empty() ? line.DevicePath() : o.link) << " at "
            << o.baud << " baud" << (o.pace ? "" : " (unpaced)")
            << "; connect the program to that port. Ctrl+C stops.\n";

  sim::Processor processor(memory, factory, o.faults, o.baud, o.pace);
  sim::ServeOptions serve;
  // A negative time means no unplugging. Seconds become whole microseconds, so 2.5 gives 2500000.
  if (o.unplugAfter >= 0)
    serve.unplugAfter = sim::Time{static_cast<std::int64_t>(std::llround(o.unplugAfter * 1e6))};
  serve.statePath = o.state;
  serve.log = log.is_open() ? &log : nullptr;
  const sim::ServeResult result = sim::Serve(line, processor, serve, stopRequested);
  line.Close();
  // The name would otherwise point at a device this program no longer serves.
  if (!o.link.empty()) ::unlink(o.link.c_str());

  if (result.end == sim::ServeEnd::Unplugged) std::cerr << "ds521-sim: unplugged\n";
  // A state file that could not be written ends up here too, even when the loop was stopped
  // normally.
  if (!result.error.empty()) {
    std::cerr << "ds521-sim: " << result.error << '\n';
    return 1;
  }
  return 0;
}
