// The simulator's end of the serial line: the master side of a pseudo-terminal, or a real
// serial device, in raw mode. POSIX only.
#pragma once

#include <string>

namespace sim {

class Line {
 public:
  Line() = default;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  Line(Line&& other) noexcept;
  Line& operator=(Line&& other) noexcept;
  ~Line();

  // A new pseudo-terminal. Its device (the path a serial program opens) is DevicePath().
  // Returns "" or what went wrong.
  std::string OpenPseudoTerminal();
  // A real serial device at `baud` with 8 data bits, no parity, one stop bit, no flow control.
  std::string OpenDevice(const std::string& path, int baud);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }  // non-blocking
  const std::string& DevicePath() const { return devicePath_; }

 private:
  int fd_ = -1;
  // Our own handle on the pseudo-terminal's device. While it is open the master never sees a
  // hang-up, so the simulator can wait for the PC program to open and close the port as
  // often as it likes.
  int deviceFd_ = -1;
  std::string devicePath_;
};

}  // namespace sim
