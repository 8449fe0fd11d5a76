// Starting, watching and stopping ds521-sim for end-to-end tests.
#include "SimProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs ds521-sim as a child process and learns from its standard output which device it serves.
// The constructor spawns it with a pipe and reads up to the first newline; without that line
// devicePath_ stays empty and the start counts as failed. Reap() is the one place that collects
// the child, and both Running() and Stop() go through it. pid_ is kept after the end, so Started()
// stays true for a run that has finished. Log() reads a file in the scratch folder, which lasts
// until the destructor.
extern char** environ;

namespace e2e {
namespace {

constexpr int StartTimeoutMs = 10000;
constexpr auto StopTimeout = std::chrono::seconds(5);

}  // namespace

std::string SimProcess::ProgramPath() {
  if (const char* path = std::getenv("AEC_SIM_PROGRAM")) return path;
  // This is a macro fixed when the tests are built; the environment variable of the same name goes
  // before it.
  return AEC_SIM_PROGRAM;
}

SimProcess::SimProcess(std::vector<std::string> options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ds521-sim-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a scratch folder";
    return;
  }
  folder_ = pattern;
  linkPath_ = folder_ + "/ds521";
  logPath_ = folder_ + "/frames.log";

  std::vector<std::string> args = {ProgramPath(), "--link", linkPath_, "--log", logPath_};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe(out) != 0) {
    error_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe's write end must become standard output before the two closes below, which drop the
  // child's spare copies.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    error_ = "cannot start " + args[0];
    return;
  }
  pid_ = pid;

  // The first line of its output is the device; it is printed once the device is ready.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // The short poll lets the deadline be checked ten times a second even while the child prints
    // nothing.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    // read returns 0 when the child has ended without a full line. That works only because the
    // parent closed its own copy of the write end above.
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const auto end = line.find('\n');
  if (end == std::string::npos) {
    error_ = "the simulator printed no device (see its messages above)";
    // The child may still be running without having printed a line, so it is stopped here.
    Stop();
    return;
  }
  devicePath_ = line.substr(0, end);
}

SimProcess::~SimProcess() {
  Stop();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

bool SimProcess::Reap(bool wait) {
  // A collected child must not be waited for again, as its number may be reused. A child that
  // never started gives false.
  if (pid_ <= 0 || ended_) return ended_;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
  if (r == pid_) {
    ended_ = true;
    // Death by a signal has no exit status and is kept as -1.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return ended_;
}

bool SimProcess::Running() { return pid_ > 0 && !Reap(false); }

int SimProcess::Stop() {
  if (pid_ <= 0) return -1;
  // A program that has ended by itself gets no signal, and its own status is returned.
  if (!Reap(false)) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + StopTimeout;
    while (!Reap(false) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      Reap(true);
      // Set outright, because the child may still have exited normally just before SIGKILL reached
      // it.
      status_ = -1;
    }
  }
  return status_;
}

std::vector<LoggedFrame> SimProcess::Log() const {
  std::vector<LoggedFrame> frames;
  std::ifstream in(logPath_);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    LoggedFrame f;
    // A line without a time and a kind is skipped. The words after these two are bytes in hex, so
    // "1f" is stored as 31.
    if (!(fields >> f.seconds >> f.kind)) continue;
    std::string hex;
    while (fields >> hex) f.bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace e2e
