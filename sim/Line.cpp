// Opening a pseudo-terminal or a serial device for the simulator.
#include "sim/Line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sim {
namespace {

// Reads errno at the moment of the call, so a failing path must build its message before any
// further system call.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// The termios interface takes speed constants, not plain numbers. An unlisted speed returns false
// and leaves `speed` as it was.
bool SpeedOf(int baud, speed_t& speed) {
  switch (baud) {
    case 1200: speed = B1200; return true;
    case 2400: speed = B2400; return true;
    case 4800: speed = B4800; return true;
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
#ifdef B230400
    case 230400: speed = B230400; return true;
#endif
    default: return false;
  }
}

// CLOCAL ignores the modem control lines and CREAD enables the receiver. VMIN and VTIME both at 0
// make a read return at once with whatever is there, even nothing.
void MakeRaw(termios& t) {
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

}  // namespace

// The source is left with -1 in both descriptors, so its destructor closes nothing that now
// belongs here.
Line::Line(Line&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      deviceFd_(std::exchange(other.deviceFd_, -1)),
      devicePath_(std::move(other.devicePath_)) {}

Line& Line::operator=(Line&& other) noexcept {
  // Without this test a self-move would close the very descriptors it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    deviceFd_ = std::exchange(other.deviceFd_, -1);
    devicePath_ = std::move(other.devicePath_);
  }
  return *this;
}

Line::~Line() { Close(); }

void Line::Close() {
  if (deviceFd_ >= 0) ::close(deviceFd_);
  if (fd_ >= 0) ::close(fd_);
  // Marking both as closed makes a second Close() harmless; the destructor and both open methods
  // rely on that.
  fd_ = deviceFd_ = -1;
}

std::string Line::OpenPseudoTerminal() {
  Close();
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return Errno("posix_openpt");
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    // Taken before close(), which may overwrite errno.
    const std::string error = Errno("grantpt/unlockpt");
    ::close(master);
    return error;
  }
  const char* name = ::ptsname(master);
  if (name == nullptr) {
    const std::string error = Errno("ptsname");
    ::close(master);
    return error;
  }
  // ptsname() returns a static buffer that a later call may overwrite, hence the copy.
  const std::string path = name;
  const int device = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (device < 0) {
    const std::string error = Errno(path);
    ::close(master);
    return error;
  }
  // Raw from the start, so that nothing is echoed or translated before the PC program opens
  // the device and sets its own (equally raw) settings.
  termios t{};
  if (::tcgetattr(device, &t) == 0) {
    MakeRaw(t);
    ::tcsetattr(device, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // The members are set only once every checked step has succeeded, so a failed open leaves the
  // line closed.
  fd_ = master;
  deviceFd_ = device;
  devicePath_ = path;
  return "";
}

std::string Line::OpenDevice(const std::string& path, int baud) {
  Close();
  speed_t speed{};
  // Checked before the device is opened, so an unsupported speed leaves it untouched.
  if (!SpeedOf(baud, speed)) return path + ": " + std::to_string(baud) + " baud cannot be set on a serial device here";
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Errno(path);
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return path + ": not a serial device";
  }
  MakeRaw(t);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    const std::string error = Errno(path);
    ::close(fd);
    return error;
  }
  ::tcflush(fd, TCIOFLUSH);
  fd_ = fd;
  devicePath_ = path;
  return "";
}

}  // namespace sim
