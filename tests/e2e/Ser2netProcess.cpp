// Starting and stopping ser2net for end-to-end tests and benchmarks.
#include "Ser2netProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Runs ser2net as a child process that serves one serial device on a loopback port. The
// constructor does all the starting work: it finds the program, makes a scratch folder, writes a
// configuration there, spawns the child and waits until the port listens. A failed start leaves
// its reason in error_, and since port_ is set last, Started() turns true only when every step has
// worked. Stop() ends the child but keeps the folder, so Output() can read the log until the
// destructor deletes it.
extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A loopback port nobody listens on now. ser2net is then told to listen there; another
// program taking it in between makes the start fail with a message, not a wrong result.
int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname then
  // tells which. The result stays 0 if either call fails.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// Whether something listens on the loopback port, read from the kernel's table so that no
// connection is made (ser2net would open the device for it).
bool Listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    // State 0A is LISTEN. The table's heading line also splits into four words, but its second
    // word never equals the wanted address.
    if (fields >> slot >> local >> remote >> state && local == wanted && state == "0A") return true;
  }
  return false;
}

}  // namespace

std::string Ser2netProcess::ProgramPath() {
  // A path from the environment is taken without testing that it can be run; only the fixed places
  // below are tested.
  if (const char* path = std::getenv("AEC_SER2NET")) return path;
  for (const char* candidate : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return "";
}

Ser2netProcess::Ser2netProcess(const std::string& device, Options options) : rfc2217_(options.rfc2217) {
  const std::string program = ProgramPath();
  if (program.empty()) {
    error_ = "ser2net is not installed (Debian package ser2net)";
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "ser2net-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a scratch folder";
    return;
  }
  // mkdtemp has replaced the X's in place, so pattern now holds the real name. folder_ is set only
  // after that success, which keeps the destructor from removing a folder that was not made.
  folder_ = pattern;
  const int port = FreeLoopbackPort();
  const std::string accepter = std::string(options.rfc2217 ? "telnet(rfc2217)," : "") +
                               (options.tuned ? "tcp(nodelay)" : "tcp") + ",127.0.0.1," + std::to_string(port);
  {
    // The inner block ends the stream's life, so the text is written out before the child starts
    // and reads it.
    std::ofstream yaml(folder_ + "/ser2net.yaml");
    yaml << "%YAML 1.1\n---\n"
         << "connection: &ds521\n"
         << "  accepter: " << accepter << "\n"
         << "  connector: serialdev," << device << ",57600n81,local\n"
         << "  options:\n"
         << "    kickolduser: true\n";
    if (options.tuned) yaml << "    chardelay: false\n";
  }
  const std::string config = folder_ + "/ser2net.yaml", log = folder_ + "/ser2net.log";
  // -n -d: in the foreground, its messages on standard output; -u: no UUCP lock files.
  std::vector<std::string> args = {program, "-n", "-d", "-u", "-c", config, "-P", folder_ + "/ser2net.pid"};
  // These pointers lead into the strings of args, so args must not change or go away before the
  // spawn. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // This must follow the opening of the log: standard error copies whatever standard output is at
  // that moment.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error_ = "cannot start " + program;
    return;
  }
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Listening(port) && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Looking for an ended child in each round reports a refused configuration at once, with its
    // output, instead of after the full ten seconds.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already collected here, so its number may be given to another process; -1
      // keeps Stop() from signalling it.
      pid_ = -1;
      error_ = "ser2net ended at once: " + Output();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!Listening(port)) {
    error_ = "ser2net did not listen on port " + std::to_string(port) + ": " + Output();
    Stop();
    return;
  }
  port_ = port;
}

Ser2netProcess::~Ser2netProcess() {
  Stop();
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

int Ser2netProcess::DeviceBaud(const std::string& device) {
  // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_NONBLOCK keeps
  // open from waiting for a carrier.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  termios t{};
  const bool read = fd >= 0 && ::tcgetattr(fd, &t) == 0;
  if (fd >= 0) ::close(fd);
  if (!read) return 0;
  struct Rate {
    speed_t code;
    int baud;
  };
  // speed_t holds a code that need not equal the rate, hence the table. A rate not listed gives 0,
  // just like a device that cannot be read.
  for (const Rate r : {Rate{B9600, 9600}, Rate{B19200, 19200}, Rate{B38400, 38400}, Rate{B57600, 57600},
                       Rate{B115200, 115200}, Rate{B230400, 230400}})
    if (cfgetospeed(&t) == r.code) return r.baud;
  return 0;
}

std::string Ser2netProcess::PortName() const {
  return std::string(rfc2217_ ? "rfc2217" : "tcp") + ":127.0.0.1:" + std::to_string(port_);
}

std::string Ser2netProcess::Output() const {
  std::ifstream in(folder_ + "/ser2net.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Ser2netProcess::Stop() {
  // The guard matters beyond repeated calls: kill with -1 would signal every process the user may
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // waitpid both tests for the end and collects the child, so no zombie is left. After five
  // seconds SIGKILL follows, and the wait for it may block.
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

}  // namespace e2e
