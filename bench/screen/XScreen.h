// What the screen benchmarks need of a real X server: Xvfb started when there is no display,
// the programs under test started on it with the probe plugin loaded, input sent through XTest
// and every change of their windows' pixels seen through X Damage.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench::screen {

using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool valid = false;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

// The X server of a run: the one in DISPLAY, or an Xvfb of its own, wide enough for the program
// and the peer side by side.
class Display {
 public:
  // Returns "" or what went wrong.
  std::string Open();
  ~Display();

  std::string Name() const { return name_; }  // ":N"
  int Width() const { return width_; }
  bool Started() const { return xvfb_ != 0; }

 private:
  std::string name_;
  pid_t xvfb_ = 0;
  int width_ = 0;
};

// One program under test on one screen: started, its windows followed, asked through the probe.
class Target {
 public:
  explicit Target(Display& display) : display_(display) {}
  ~Target();

  // Starts `path` with `args`; the time of the exec is ExecTime(). Returns "" or an error.
  std::string Start(const std::string& path, const std::vector<std::string>& args);
  void Stop();
  Clock::time_point ExecTime() const { return exec_; }

  // Handles X events until `done` is true or `limitMs` passed; false on the time limit.
  template <class Done>
  bool Pump(Done done, int limitMs);
  // Handles X events until the main window has had no damage for `quietMs`; returns the time
  // of the last damage since `since` (or `since` itself when there was none).
  Clock::time_point Settle(Clock::time_point since, int quietMs, int limitMs = 5000);

  // The main window (the first ordinary window it mapped) and the windows mapped after it.
  unsigned long MainWindow() const { return main_; }
  int MappedWindows() const { return static_cast<int>(mapped_.size()); }
  // Time of the first damage of the n-th mapped ordinary window (0 the main window).
  Clock::time_point FirstPainted(int n) const;
  bool Painted(int n) const;
  double DamagedPixels() const { return damagedPixels_; }
  void ResetDamageCount() { damagedPixels_ = 0; }

  // One line to the probe, its answer back.
  std::string Ask(const std::string& question);
  Rect AskRect(const std::string& question);

  // Input through XTest, at screen positions of this target's screen.
  void MoveTo(int x, int y);
  void Press(int button = 1);
  void Release(int button = 1);
  // RGB pixels of a screen rectangle of the main window, row by row.
  std::vector<unsigned> Pixels(const Rect& r);

  void HandleEvents();  // reads what the server sent; used by Pump

 private:
  Display& display_;
  int screen_ = 0;  // the display's default screen
  void* x_ = nullptr;  // this target's own connection: its events are its own
  int damageEvent_ = 0;
  pid_t pid_ = 0;
  int probe_ = -1;
  Clock::time_point exec_{};
  unsigned long main_ = 0;
  struct Mapped {
    unsigned long window;
    unsigned long damage;
    Clock::time_point firstPaint;
    bool painted;
  };
  std::vector<Mapped> mapped_;
  Clock::time_point lastMainDamage_{}, settleStart_{};
  double damagedPixels_ = 0;
  std::string pending_;
};

template <class Done>
bool Target::Pump(Done done, int limitMs) {
  const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (Clock::now() > limit) return false;
    HandleEvents();
  }
  return true;
}

}  // namespace bench::screen
