// What the user waits for, seen on a real X server: the program and a plain Qt window of the
// same size (ds521-peer), each in its own process on its own screen, driven through XTest, and
// every change of their pixels followed through X Damage. A sample runs from the input event
// to the last change of the window's pixels that follows it (the window then stays unchanged
// for a while); the start-up runs from the exec to the first painted window and, against the
// simulated processor, to the painted "Connection is successful!" box. Program and peer take
// turns sample by sample, so that a machine that changes speed weighs on both alike.
#include <benchmark/benchmark.h>

#if defined(AEC_HAVE_SCREEN) && defined(AEC_HAVE_SIM)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Figures.h"
#include "core/Frames.h"
#include "screen/XScreen.h"
#include "sim/Factory.h"
#include "sim/Serve.h"

namespace {

using namespace bench::screen;
using std::chrono::milliseconds;

constexpr double FrameMs = 1000.0 / 60.0;
constexpr int QuietMs = 80;   // no change for this long: the response is over
constexpr int SettleMs = 40;  // before an input: hover effects and the like are over

int Samples() {
  const char* n = std::getenv("AEC_SCREEN_SAMPLES");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 100;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// The names by which the probe finds each window's controls.
struct Names {
  const char* tabs;
  const char* chart;
  const char* stepper;
  const char* stepperValue;  // its position property
  bool arrowsAtRight;        // a spin box: arrows at its right end; else the whole control
  const char* controlMenu;
  const char* languageMenu;
  const char* englishItem;
  const char* chineseItem;
};
constexpr Names ProgramNames{"RzPageControl1", "Chart2", "UpDown7", "position", false,
                             "Open1",          "N4",     "English1", "N5"};
constexpr Names PeerNames{"Tabs",        "Chart",        "Stepper",     "value",      true,
                          "ControlMenu", "LanguageMenu", "EnglishItem", "ChineseItem"};

// The one X server of the run.
Display& Screen() {
  static Display display;
  static const std::string error = display.Open();
  if (!error.empty()) {
    std::fprintf(stderr, "ds521-bench: screen benchmarks: %s\n", error.c_str());
    std::exit(2);
  }
  return display;
}
// The peer stands right of the program's frame (1223 pixels wide) where the screen has room.
std::string PeerX() { return std::to_string(std::max(0, std::min(1240, Screen().Width() - 1223))); }

// The download's bytes on the wire at 10 bits a byte: 21 blocks, the request, 21 answers.
double WireSecondsOfDownload() {
  const double bytes = core::BlockTotal * core::BlockFrameSize + (core::BlockTotal + 1) * core::CommandFrameSize;
  return bytes * 10.0 / 57600.0;
}

void Click(Target& t, const Rect& r) {
  t.MoveTo(r.cx(), r.cy());
  t.Press();
  t.Release();
}

// The program against a simulated processor: started, on-line, the box answered. Times from
// the exec, in ms; nothing when a step failed.
struct ProgramStart {
  double firstPaint = 0, online = 0;
};
std::optional<ProgramStart> StartProgram(Target& t, sim::ServedProcessor& processor) {
  if (!processor.Start(sim::FactorySettings(), sim::FactorySettings()).empty()) return {};
  if (!t.Start(AEC_PROGRAM_PATH, {"--port", processor.Device()}).empty()) return {};
  ProgramStart s;
  if (!t.Pump([&] { return t.Painted(0); }, 20000)) return {};
  s.firstPaint = Ms(t.FirstPainted(0) - t.ExecTime());
  // The message box is the next window it maps.
  if (!t.Pump([&] { return t.Painted(1); }, 30000)) {
    std::fprintf(stderr, "ds521-bench: the program showed no message within 30 s\n");
    return {};
  }
  s.online = Ms(t.FirstPainted(1) - t.ExecTime());
  if (const std::string box = t.Ask("box"); box != "Connection is successful!") {
    std::fprintf(stderr, "ds521-bench: the program's first message was \"%s\"\n", box.c_str());
    return {};
  }
  const Rect ok = t.AskRect("button *");
  if (!ok.valid) return {};
  Click(t, ok);
  if (!t.Pump([&] { return t.Ask("box") == "none"; }, 5000)) return {};
  t.Settle(Clock::now(), 200);
  return s;
}

std::optional<double> StartPeer(Target& t) {
  if (!t.Start(AEC_PEER_PATH, {PeerX()}).empty()) return {};
  if (!t.Pump([&] { return t.Painted(0); }, 20000)) return {};
  const double ms = Ms(t.FirstPainted(0) - t.ExecTime());
  t.Settle(Clock::now(), 200);
  return ms;
}

// One input and the changes it causes: ms to the last change, or nothing when the window did
// not change at all (then the input missed).
template <class Input>
std::optional<double> Timed(Target& t, Input input) {
  t.Settle(Clock::now(), SettleMs);
  const auto start = Clock::now();
  input();
  const auto last = t.Settle(start, QuietMs);
  if (last == start) return {};
  return Ms(last - start);
}

// --- the four kinds of input -------------------------------------------------------------------

std::optional<double> PageSwitch(Target& t, const Names& n, int page) {
  const Rect tab = t.AskRect(std::string("tab ") + n.tabs + " " + std::to_string(page));
  if (!tab.valid) return {};
  t.MoveTo(tab.cx(), tab.cy());
  const auto ms = Timed(t, [&] {
    t.Press();
    t.Release();
  });
  if (t.Ask(std::string("prop ") + n.tabs + " currentIndex") != std::to_string(page)) return {};
  return ms;
}

// The first page shown, switched to where another is: true once it is shown.
bool OnFirstPage(Target& t, const Names& n) {
  const std::string index = std::string("prop ") + n.tabs + " currentIndex";
  if (t.Ask(index) != "0") PageSwitch(t, n, 0);
  return t.Ask(index) == "0";
}

std::optional<double> LanguageSwitch(Target& t, const Names& n, bool english) {
  const Rect menu = t.AskRect(std::string("action ") + n.controlMenu);
  if (!menu.valid) return {};
  Click(t, menu);
  Rect entry, item;
  if (!t.Pump([&] { return (entry = t.AskRect(std::string("action ") + n.languageMenu)).valid; }, 3000)) return {};
  Click(t, entry);
  const std::string itemName = english ? n.englishItem : n.chineseItem;
  if (!t.Pump([&] { return (item = t.AskRect("action " + itemName)).valid; }, 3000)) return {};
  t.MoveTo(item.cx(), item.cy());
  const auto ms = Timed(t, [&] {
    t.Press();
    t.Release();
  });
  const std::string caption = t.Ask(std::string("actiontext ") + n.controlMenu);
  if (caption != (english ? "Control" : "控制")) return {};
  return ms;
}

std::optional<double> StepperClick(Target& t, const Names& n, bool up) {
  const Rect s = t.AskRect(std::string("rect ") + n.stepper);
  if (!s.valid) return {};
  const int x = n.arrowsAtRight ? s.x + s.w - 6 : s.cx();
  const int y = up ? s.y + s.h / 4 : s.y + s.h * 3 / 4;
  const std::string before = t.Ask(std::string("prop ") + n.stepper + " " + n.stepperValue);
  t.MoveTo(x, y);
  const auto ms = Timed(t, [&] {
    t.Press();
    t.Release();
  });
  if (t.Ask(std::string("prop ") + n.stepper + " " + n.stepperValue) == before) return {};
  return ms;
}

// The middle of a red band marker in the left half of the chart, in screen pixels.
std::optional<Rect> FindMarker(Target& t, const Names& n) {
  const Rect chart = t.AskRect(std::string("rect ") + n.chart);
  if (!chart.valid) return {};
  const std::vector<unsigned> pixels = t.Pixels(chart);
  const auto red = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < chart.w && y < chart.h && pixels[std::size_t(y) * chart.w + x] == 0xFF0000u;
  };
  for (int x = chart.w / 5; x < chart.w / 2; ++x)
    for (int y = chart.h / 5; y < chart.h * 4 / 5; ++y) {
      if (!(red(x, y) && red(x + 1, y) && red(x, y + 1) && red(x + 1, y + 1) && red(x + 2, y + 2))) continue;
      // The disc's middle: the middle of its red run across and down from here.
      int right = x, bottom = y;
      while (red(right + 1, y + 1)) ++right;
      while (red(x + 1, bottom + 1)) ++bottom;
      int left = x;
      while (red(left - 1, bottom - (bottom - y) / 2)) --left;
      Rect at;
      at.x = chart.x + (left + right) / 2;
      at.y = chart.y + (y + bottom) / 2;
      at.valid = true;
      return at;
    }
  return {};
}

// A drag of `steps` mouse moves up and down by 3 dB or so; the step times, and the release's.
bool Drag(Target& t, const Names& n, int steps, std::vector<double>& stepMs, std::vector<double>& releaseMs) {
  const auto marker = FindMarker(t, n);
  if (!marker) return false;
  t.MoveTo(marker->x, marker->y);
  t.Settle(Clock::now(), SettleMs);
  t.Press();
  t.Settle(Clock::now(), SettleMs);
  for (int i = 0; i < steps; ++i) {
    const int y = marker->y + (i % 2 ? -16 : 16);
    const auto ms = Timed(t, [&] { t.MoveTo(marker->x, y); });
    if (!ms) {
      t.Release();
      return false;
    }
    stepMs.push_back(*ms);
  }
  const auto ms = Timed(t, [&] { t.Release(); });
  if (ms) releaseMs.push_back(*ms);
  // Back where it started, for the next drag.
  t.MoveTo(marker->x, marker->y + 16);
  t.Settle(Clock::now(), SettleMs);
  t.Press();
  t.MoveTo(marker->x, marker->y);
  t.Release();
  t.Settle(Clock::now(), QuietMs);
  return true;
}

// --- the sessions ------------------------------------------------------------------------------

// The program on-line with the parameter window shown, and the peer, both for all the input
// benchmarks of a run.
struct Session {
  Session() : program(Screen()), peer(Screen()) {
    ok = StartProgram(program, processor).has_value() && StartPeer(peer).has_value();
  }
  sim::ServedProcessor processor;
  Target program, peer;
  bool ok = false;
};
Session* TheSession(benchmark::State& state) {
  static std::unique_ptr<Session> session;
  if (!session) session = std::make_unique<Session>();
  if (!session->ok) {
    state.SkipWithError("the program or the peer did not come up on the X server");
    return nullptr;
  }
  return session.get();
}

struct Series {
  std::vector<double> program, peer;
  void Record(const std::string& key) const {
    bench::Record(key + "_program", Median(program) * 1e6);
    bench::Record(key + "_peer", Median(peer) * 1e6);
    bench::Record(key + "_program_max", *std::max_element(program.begin(), program.end()) * 1e6);
    bench::Record(key + "_program_slow",
                  double(std::count_if(program.begin(), program.end(), [](double ms) { return ms > FrameMs; })));
    bench::Record(key + "_samples", double(program.size()));
  }
};

template <class Sample>
void RunPaired(benchmark::State& state, const std::string& key, Sample sample) {
  Session* s = TheSession(state);
  if (!s) return;
  Series series;
  double programPixels = 0, peerPixels = 0;
  for (auto _ : state) {
    for (int i = 0; i < Samples(); ++i) {
      s->program.ResetDamageCount();
      const auto a = sample(s->program, ProgramNames, i);
      programPixels += s->program.DamagedPixels();
      s->peer.ResetDamageCount();
      const auto b = sample(s->peer, PeerNames, i);
      peerPixels += s->peer.DamagedPixels();
      if (!a || !b) {
        state.SkipWithError((key + ": an input did not do what it should in the " + (a ? "peer" : "program")).c_str());
        return;
      }
      series.program.push_back(*a);
      series.peer.push_back(*b);
    }
    state.SetIterationTime(Median(series.program) / 1e3);
  }
  series.Record(key);
  bench::Record(key + "_program_mpixels", programPixels / 1e6 / double(series.program.size()));
  bench::Record(key + "_peer_mpixels", peerPixels / 1e6 / double(series.peer.size()));
}

void BM_ScreenPageSwitch(benchmark::State& state) {
  RunPaired(state, "screen_page", [](Target& t, const Names& n, int i) { return PageSwitch(t, n, (i + 1) % 3); });
}
// The program remembers the language beside its executable; the run leaves it as it found it.
class KeptFile {
 public:
  explicit KeptFile(std::filesystem::path path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    existed_ = static_cast<bool>(in);
    contents_.assign(std::istreambuf_iterator<char>(in), {});
  }
  ~KeptFile() {
    std::error_code ignored;
    if (!existed_) std::filesystem::remove(path_, ignored);
    else std::ofstream(path_, std::ios::binary | std::ios::trunc) << contents_;
  }

 private:
  std::filesystem::path path_;
  bool existed_ = false;
  std::string contents_;
};

void BM_ScreenLanguageSwitch(benchmark::State& state) {
  KeptFile language(std::filesystem::path(AEC_PROGRAM_PATH).parent_path() / "mod.dat");
  RunPaired(state, "screen_language", [](Target& t, const Names& n, int i) { return LanguageSwitch(t, n, i % 2 == 0); });
}
void BM_ScreenStepper(benchmark::State& state) {
  // The music page, where the stepper stands, whichever benchmark ran before.
  Session* s = TheSession(state);
  if (!s) return;
  if (!OnFirstPage(s->program, ProgramNames) || !OnFirstPage(s->peer, PeerNames)) {
    state.SkipWithError("no page switch before the stepper clicks");
    return;
  }
  RunPaired(state, "screen_stepper", [](Target& t, const Names& n, int i) { return StepperClick(t, n, i % 2 == 0); });
}

void BM_ScreenDragStep(benchmark::State& state) {
  Session* s = TheSession(state);
  if (!s) return;
  // The music page, where the chart shows the music equaliser.
  if (!OnFirstPage(s->program, ProgramNames) || !OnFirstPage(s->peer, PeerNames)) {
    state.SkipWithError("no page switch before the drag");
    return;
  }
  Series steps;
  std::vector<double> programRelease, peerRelease;
  constexpr int StepsPerDrag = 20;
  for (auto _ : state) {
    for (int done = 0; done < Samples(); done += StepsPerDrag) {
      if (!Drag(s->program, ProgramNames, StepsPerDrag, steps.program, programRelease) ||
          !Drag(s->peer, PeerNames, StepsPerDrag, steps.peer, peerRelease)) {
        state.SkipWithError("a drag found no marker or moved nothing");
        return;
      }
    }
    state.SetIterationTime(Median(steps.program) / 1e3);
  }
  steps.Record("screen_drag");
  bench::Record("screen_drag_release_program", Median(programRelease) * 1e6);
}

// Fresh processes: the peer to its first painted window, the program to its first painted
// window and on to the painted "Connection is successful!".
void BM_ScreenStartup(benchmark::State& state) {
  Screen();
  std::vector<double> peerPaint, programPaint, online;
  for (auto _ : state) {
    Target peer(Screen());
    const auto p = StartPeer(peer);
    peer.Stop();
    sim::ServedProcessor processor;
    Target program(Screen());
    const auto q = StartProgram(program, processor);
    program.Stop();
    if (!p || !q) {
      state.SkipWithError("the program or the peer did not come up on the X server");
      return;
    }
    peerPaint.push_back(*p);
    programPaint.push_back(q->firstPaint);
    online.push_back(q->online);
    state.SetIterationTime(q->online / 1e3);
  }
  bench::Record("screen_first_paint_program", Median(programPaint) * 1e6);
  bench::Record("screen_first_paint_peer", Median(peerPaint) * 1e6);
  bench::Record("screen_online_program", Median(online) * 1e6);
}

BENCHMARK(BM_ScreenStartup)->Iterations(5)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenPageSwitch)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenLanguageSwitch)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenDragStep)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenStepper)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double Of(const std::string& key) { return bench::Recorded(key) / 1e6; }

const bool registered = [] {
  for (const char* kind : {"page_switch", "language_switch", "drag_step", "stepper"}) {
    std::string key = std::string("screen_") + kind;
    const std::string record = key.substr(0, key.find('_', 7));  // screen_page, screen_language, ...
    bench::AddFigure(key + "_ms", [record] { return Of(record + "_program"); });
    bench::AddFigure(key + "_peer_ms", [record] { return Of(record + "_peer"); });
    bench::AddFigure(key + "_vs_peer", [record] { return Of(record + "_program") / Of(record + "_peer"); });
    bench::AddFigure(key + "_max_ms", [record] { return Of(record + "_program_max"); });
    bench::AddFigure(key + "_over_one_frame",
                     [record] { return bench::Recorded(record + "_program_slow"); });
    bench::AddFigure(key + "_samples", [record] { return bench::Recorded(record + "_samples"); });
  }
  bench::AddFigure("screen_page_switch_mpixels", [] { return bench::Recorded("screen_page_program_mpixels"); });
  bench::AddFigure("screen_page_switch_peer_mpixels", [] { return bench::Recorded("screen_page_peer_mpixels"); });
  bench::AddFigure("screen_language_switch_mpixels", [] { return bench::Recorded("screen_language_program_mpixels"); });
  bench::AddFigure("screen_drag_release_ms", [] { return Of("screen_drag_release_program"); });
  bench::AddFigure("screen_first_paint_ms", [] { return Of("screen_first_paint_program"); });
  bench::AddFigure("screen_first_paint_peer_ms", [] { return Of("screen_first_paint_peer"); });
  bench::AddFigure("screen_first_paint_vs_peer",
                   [] { return Of("screen_first_paint_program") / Of("screen_first_paint_peer"); });
  bench::AddFigure("online_from_exec_s", [] { return Of("screen_online_program") / 1e3; });
  bench::AddFigure("online_from_exec_vs_wire",
                   [] { return Of("screen_online_program") / 1e3 / WireSecondsOfDownload(); });
  return true;
}();

}  // namespace
#endif
