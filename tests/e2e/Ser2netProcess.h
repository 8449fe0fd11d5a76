// Test harness: Debian's ser2net serving one serial device (a simulator's pseudo-terminal) on a
// free loopback port, raw TCP or RFC 2217, from a configuration of its own. No Qt.
#pragma once

#include <string>

namespace e2e {

class Ser2netProcess {
 public:
  struct Options {
    bool rfc2217 = false;
    // chardelay off and TCP_NODELAY on the accepter: each byte goes on at once instead of
    // waiting for more. Off: ser2net's defaults.
    bool tuned = true;
  };
  Ser2netProcess(const std::string& device, Options options);
  ~Ser2netProcess();
  Ser2netProcess(const Ser2netProcess&) = delete;
  Ser2netProcess& operator=(const Ser2netProcess&) = delete;

  // False with Error() saying why (not installed, did not start listening).
  bool Started() const { return pid_ > 0 && port_ > 0; }
  const std::string& Error() const { return error_; }
  // The port name the program takes: "tcp:127.0.0.1:N" or "rfc2217:127.0.0.1:N".
  std::string PortName() const;
  // What ser2net printed (its -d output), for a failing test's message.
  std::string Output() const;
  // Stops it (SIGTERM, then SIGKILL) and waits for it. Safe to call more than once.
  void Stop();

  // The baud rate a serial device (the simulator's pseudo-terminal) is set to now, as ser2net
  // set it; 0 when it cannot be read.
  static int DeviceBaud(const std::string& device);

  // ser2net as installed, or as AEC_SER2NET names it; "" when there is none.
  static std::string ProgramPath();

 private:
  int pid_ = -1;
  int port_ = 0;
  bool rfc2217_ = false;
  std::string folder_, error_;
};

}  // namespace e2e
