// Xvfb, XTest and X Damage for the screen benchmarks.
#include "screen/XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs programs under test on an X display and watches them from outside. Display::Open settles on
// a display, its own Xvfb if need be, and checks the extensions; Target::Start then opens a
// connection of its own, forks the program with a rewritten environment and keeps one end of a
// socket pair for questions. HandleEvents turns map and damage events into the window list, paint
// times and pixel count that Settle, Painted and FirstPainted read. Start has to succeed before
// any event, input or pixel call, since these use its connection.
extern char** environ;

namespace bench::screen {

namespace {

::Display* X(void* x) { return static_cast<::Display*>(x); }

// The pointers lead into the strings themselves, so `strings` must outlive the result and stay
// unchanged while it is in use. The closing null ends the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Starts `argv[0]` (searched in PATH when `search`) with `envp`, `fd` as its descriptor 3 and,
// unless `quiet` is false, no output; the child goes when the benchmark goes, also when it is
// killed. Returns the child's id, or 0.
pid_t Spawn(const std::vector<char*>& argv, char* const* envp, int fd, bool quiet, bool search) {
  const int devNull = quiet ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {  // only async-signal-safe calls from here on
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after the prctl. If it died between the fork
    // and the prctl, the child already has another parent and leaves here.
    if (getppid() != parent) _exit(127);
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the program
    // would start without descriptor 3. A real duplicate starts with the flag clear.
    if (fd == 3) fcntl(3, F_SETFD, 0);  // kept across the exec
    else dup2(fd, 3);
    if (devNull >= 0) {
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    if (search) execvpe(argv[0], argv.data(), envp);
    else execve(argv[0], argv.data(), envp);
    // Reached only when the exec failed. The parent has a valid id all the same and notices the
    // failure as an end of file on the pipe or socket.
    _exit(127);
  }
  if (devNull >= 0) close(devNull);
  return pid > 0 ? pid : 0;
}

// Reads one line from `fd` within `limitMs`; "" on a time-out or end of file.
std::string ReadLine(int fd, std::string& pending, int limitMs) {
  const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    // One read may bring several lines, so `pending` is searched before reading again: with "a\nb"
    // in it, "a" is returned and "b" waits for the next call.
    if (const auto end = pending.find('\n'); end != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
    if (left <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    // A time-out and an interrupted poll both go round again; the loop then works out the time
    // left against the fixed limit.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return "";
    pending.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::string Display::Open() {
  if (const char* d = std::getenv("DISPLAY"); d && *d) {
    name_ = d;
  } else {
    // A server of our own, on the first free display number: it names it once it is ready.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe for Xvfb";
    std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "2560x1024x24"};
    xvfb_ = Spawn(Pointers(args), environ, fds[1], true, true);
    // As long as our copy of the write end is open, an Xvfb that dies gives no end of file and
    // ReadLine would wait out its ten seconds.
    close(fds[1]);
    if (!xvfb_) {
      close(fds[0]);
      return "Xvfb could not be started (install the package xvfb)";
    }
    std::string pending;
    const std::string number = ReadLine(fds[0], pending, 10000);
    close(fds[0]);
    if (number.empty()) return "Xvfb did not start";
    name_ = ":" + number;
    std::printf("ds521-bench: no DISPLAY; started Xvfb on %s for the screen benchmarks\n", name_.c_str());
    std::fflush(stdout);
  }
  ::Display* x = XOpenDisplay(name_.c_str());
  if (!x) return "cannot open the display " + name_;
  int event = 0, error = 0, major = 0, minor = 0;
  const bool extensions = XDamageQueryExtension(x, &event, &error) && XTestQueryExtension(x, &event, &error, &major, &minor);
  // This connection serves only the checks and the width; Target::Start opens another and asks for
  // the damage event number again.
  width_ = DisplayWidth(x, DefaultScreen(x));
  XCloseDisplay(x);
  if (!extensions) return "the display " + name_ + " has no DAMAGE or XTEST extension";
  return "";
}

Display::~Display() {
  if (xvfb_) {
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
  }
}

Target::~Target() { Stop(); }

// On an error return, whatever was opened is already in the members, where Stop releases it.
std::string Target::Start(const std::string& path, const std::vector<std::string>& args) {
  ::Display* x = XOpenDisplay(display_.Name().c_str());
  if (!x) return "cannot open the display";
  x_ = x;
  int error = 0;
  XDamageQueryExtension(x, &damageEvent_, &error);
  // Maps of top-level windows are reported through the root window. This must be selected, and
  // with XSync have reached the server, before the program starts, or its first window could be
  // missed.
  XSelectInput(x, RootWindow(x, screen_), SubstructureNotifyMask);
  XSync(x, False);

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return "no socket for the probe";
  probe_ = pair[0];
  std::vector<std::string> env;
  static const char* const replaced[] = {"DISPLAY=", "QT_QPA_PLATFORM=", "QT_PLUGIN_PATH=", "QT_QPA_GENERIC_PLUGINS=",
                                         "AEC_PROBE_FD=", "XDG_CONFIG_HOME="};
  for (char** e = environ; *e; ++e) {
    bool keep = true;
    // Old entries are dropped because a second one of the same name would usually lose to the
    // first in a getenv.
    for (const char* r : replaced) keep = keep && std::strncmp(*e, r, std::strlen(r)) != 0;
    if (keep) env.emplace_back(*e);
  }
  env.push_back("DISPLAY=" + display_.Name() + "." + std::to_string(screen_));
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("QT_PLUGIN_PATH=" AEC_PROBE_PLUGIN_DIR);
  env.push_back("QT_QPA_GENERIC_PLUGINS=ds521probe");
  env.push_back("AEC_PROBE_FD=3");
  // A fresh configuration: no remembered frame, port or preset folder.
  char folder[] = "/tmp/ds521-screen-XXXXXX";
  if (mkdtemp(folder)) env.push_back(std::string("XDG_CONFIG_HOME=") + folder);
  std::vector<std::string> argvStrings{path};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  const auto argv = Pointers(argvStrings);
  const auto envp = Pointers(env);
  // Taken before the fork, so times measured from it include the fork and the loading of the
  // program.
  exec_ = Clock::now();
  pid_ = Spawn(argv, envp.data(), pair[1], !std::getenv("AEC_SCREEN_VERBOSE"), false);
  close(pair[1]);
  if (!pid_) return "cannot start " + path;
  return "";
}

// May be called twice, as the destructor does after an explicit Stop: each handle is reset once
// released. Closing the connection also frees the damage objects made on it.
void Target::Stop() {
  if (pid_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  if (probe_ >= 0) close(probe_);
  probe_ = -1;
  if (x_) XCloseDisplay(X(x_));
  x_ = nullptr;
  mapped_.clear();
  main_ = 0;
}

// Waits at most about 2 ms for input and then empties the queue, so that Pump and Settle neither
// spin nor check their conditions late.
void Target::HandleEvents() {
  ::Display* x = X(x_);
  if (!XPending(x)) {
    pollfd p{ConnectionNumber(x), POLLIN, 0};
    poll(&p, 1, 2);
    if (!XPending(x)) return;
  }
  while (XPending(x)) {
    XEvent event;
    XNextEvent(x, &event);
    // Our own steady clock, read on arrival, so that the times compare with exec_ and with the
    // `since` of Settle.
    const auto now = Clock::now();
    if (event.type == MapNotify && !event.xmap.override_redirect && event.xmap.event == RootWindow(x, screen_)) {
      // Only this program's windows: Qt names its process on each of them.
      const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      bool ours = false;
      // Xlib hands over a property of format 32 as an array of long, also where long has 64 bits,
      // hence the cast.
      if (XGetWindowProperty(x, event.xmap.window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          data && items == 1)
        ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid_;
      if (data) XFree(data);
      if (!ours) continue;
      // Raw rectangles come one by one as they are drawn, so pixels painted twice count twice in
      // damagedPixels_.
      const Damage damage = XDamageCreate(x, event.xmap.window, XDamageReportRawRectangles);
      mapped_.push_back({event.xmap.window, damage, {}, false});
      if (!main_) main_ = event.xmap.window;
    } else if (event.type == damageEvent_ + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
      for (Mapped& m : mapped_) {
        if (m.window != d.drawable) continue;
        if (!m.painted) m.firstPaint = now, m.painted = true;
        if (m.window == main_) {
          if (std::getenv("AEC_SCREEN_DAMAGE"))
            std::fprintf(stderr, "  damage %8.3f ms %4d %4d %4d x %4d\n",
                         std::chrono::duration<double, std::milli>(now - settleStart_).count(), d.area.x, d.area.y,
                         d.area.width, d.area.height);
          lastMainDamage_ = now;
          damagedPixels_ += double(d.area.width) * d.area.height;
        }
      }
    }
  }
}

// With quietMs 100 and damage 30 and 70 ms after `since`, this returns at about 170 ms with the 70
// ms time. When limitMs runs out first it also returns the last damage, so the result does not
// tell the two apart.
Clock::time_point Target::Settle(Clock::time_point since, int quietMs, int limitMs) {
  lastMainDamage_ = since;
  settleStart_ = since;
  const auto limit = since + std::chrono::milliseconds(limitMs);
  const auto quiet = std::chrono::milliseconds(quietMs);
  while (Clock::now() - std::max(lastMainDamage_, since) < quiet && Clock::now() < limit) HandleEvents();
  return lastMainDamage_;
}

// Throws std::out_of_range when no such window is mapped, and gives the clock's zero time when it
// is not painted yet; Painted tells beforehand.
Clock::time_point Target::FirstPainted(int n) const { return mapped_.at(static_cast<std::size_t>(n)).firstPaint; }
bool Target::Painted(int n) const {
  return n < static_cast<int>(mapped_.size()) && mapped_[static_cast<std::size_t>(n)].painted;
}

// "" means a failed write, a closed socket or five seconds without an answer; it is not the
// probe's own "none".
std::string Target::Ask(const std::string& question) {
  const std::string line = question + "\n";
  if (write(probe_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
  // X events keep coming while the program answers; they are read on the next pump.
  std::string answer = ReadLine(probe_, pending_, 5000);
  if (std::getenv("AEC_SCREEN_DEBUG")) std::fprintf(stderr, "[%d] %s -> %s\n", screen_, question.c_str(), answer.c_str());
  return answer;
}

Rect Target::AskRect(const std::string& question) {
  Rect r;
  // "none" and "" hold no numbers, so the rectangle stays all zero and not valid.
  r.valid = std::sscanf(Ask(question).c_str(), "%d %d %d %d", &r.x, &r.y, &r.w, &r.h) == 4;
  return r;
}

void Target::MoveTo(int px, int py) {
  XTestFakeMotionEvent(X(x_), screen_, px, py, CurrentTime);
  // Without the flush the request could wait in Xlib's buffer until a later call sends it.
  XFlush(X(x_));
}
void Target::Press(int button) {
  XTestFakeButtonEvent(X(x_), static_cast<unsigned>(button), True, CurrentTime);
  XFlush(X(x_));
}
void Target::Release(int button) {
  XTestFakeButtonEvent(X(x_), static_cast<unsigned>(button), False, CurrentTime);
  XFlush(X(x_));
}

// Read from the root window, so the coordinates are those of the screen and anything covering the
// program is in the picture. The rectangle must lie on the screen, or the server answers with an X
// error instead of an image.
std::vector<unsigned> Target::Pixels(const Rect& r) {
  std::vector<unsigned> pixels;
  ::Display* x = X(x_);
  XImage* image = XGetImage(x, RootWindow(x, screen_), r.x, r.y, static_cast<unsigned>(r.w),
                            static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int row = 0; row < r.h; ++row)
    for (int column = 0; column < r.w; ++column)
      pixels.push_back(static_cast<unsigned>(XGetPixel(image, column, row)) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

}  // namespace bench::screen
