// Helpers for the fault scenarios: the whole program on one port with dialogs that answer from
// a script but pause for real, a heartbeat that shows how long the window thread was held,
// the process's CPU clock, the check that the image holds only values someone sent, and a
// session of the program connected to a simulator.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "../ui/ProgramInternals.h"
#include "../ui/ScriptedDialogs.h"
#include "SimProcess.h"
#include "core/Frames.h"
#include "core/ParamImage.h"
#include "sim/Factory.h"
#include "sim/StateFile.h"
#include "ui/platform/QtSerialPort.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"

namespace e2e {

// A 10 ms timer on the window thread; its longest gap between two beats is the longest time
// anything held the thread.
class Heartbeat {
 public:
  Heartbeat() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Beat(); });
    Restart();
    timer_.start();
  }
  void Restart() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    beats_ = 0;
  }
  qint64 LongestGapMs() const { return longest_ / 1'000'000; }
  int Beats() const { return beats_; }

 private:
  void Beat() {
    const qint64 now = clock_.nsecsElapsed();
    if (now - last_ > longest_) longest_ = now - last_;
    last_ = now;
    ++beats_;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0;
  int beats_ = 0;
};

// The generous bound on any hold of the window thread: well above the named pauses (at most
// 100 ms while connecting) and a loaded machine's scheduling, far below a freeze. Under the
// address sanitizer every step runs a few times slower, parallel tests load the machine
// more, and what that run looks for is memory faults, not speed.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 LongestAllowedHoldMs = 1500;
#else
inline constexpr qint64 LongestAllowedHoldMs = 600;
#endif

// CPU time of the whole process (every thread), in seconds.
inline double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The scripted answers and records, with the program's pauses really blocking the thread as
// they do in the program itself, so that they count in the heartbeat's gaps.
class PausingDialogs final : public ui::IDialogs {
 public:
  void Message(QWidget* o, const QString& text, const QString& title, ui::MessageKind kind) override {
    script.Message(o, text, title, kind);
  }
  void MessageWithDetail(QWidget* o, const QString& text, const QString& title, ui::MessageKind kind,
                         const QString& detail) override {
    script.MessageWithDetail(o, text, title, kind, detail);
  }
  void Notify(QWidget* o, const QString& text, const QString& title) override { script.Notify(o, text, title); }
  bool AskYesNo(QWidget* o, const QString& text, const QString& title) override {
    return script.AskYesNo(o, text, title);
  }
  QString OpenFileName(QWidget* o, const QString& filter) override { return script.OpenFileName(o, filter); }
  QString SaveFileName(QWidget* o, const QString& filter) override { return script.SaveFileName(o, filter); }
  void Pause(int ms) override {
    script.Pause(ms);
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
  }
  testing_support::ScriptedDialogs script;
};

// The program with the real serial component; its port check starts on showing and tries only
// `ports` (a test machine's own serial lines stay untouched).
struct ProgramOnPort {
  explicit ProgramOnPort(std::vector<std::string> ports) {
    ui::ProgramOptions options;
    options.firstPorts = std::move(ports);
    options.languageFolder = QDir::tempPath() + "/aec-e2e-no-language";
    program = std::make_unique<ui::Program>(comm, dialogs, options);
    startImage = testing_support::Inside(*program).image();
    program->mainFrame()->show();
  }
  // The user picks `port` on the system page and presses "连接", without waiting for a check.
  void ConnectTo(const std::string& port) {
    QComboBox* box = program->PortBox();
    box->addItem(QString::fromStdString(port));
    box->setCurrentIndex(box->count() - 1);
    testing_support::Inside(*program).linkControl()->OnPortChosen();
    program->parameterWindow()->ConnectButton()->click();
  }
  QString Caption() const { return program->mainFrame()->windowTitle(); }
  QStringList Messages() const { return dialogs.script.MessageTexts(); }

  ui::QtSerialPort comm;
  PausingDialogs dialogs;
  std::unique_ptr<ui::Program> program;
  core::ParamImage startImage;
};

// The first cell of rows 0..3 whose value is in none of `sources` (the start-up image, the
// processor's memory, a loaded preset), or -1 when every cell came from one of them.
inline int CellFromNowhere(const core::ParamImage& image, std::initializer_list<const core::ParamImage*> sources) {
  for (int i = 0; i < core::GroupCount * core::GroupRowSize; ++i) {
    bool known = false;
    for (const core::ParamImage* s : sources) known = known || (*s)[i] == image[i];
    if (!known) return i;
  }
  return -1;
}

inline std::vector<std::uint8_t> Frame(std::uint16_t address, std::int32_t value) {
  const auto f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
  return {f.begin(), f.end()};
}
inline const std::vector<std::uint8_t> ResendRequest = Frame(core::FlowAddress, 2);
inline const std::vector<std::uint8_t> Acknowledgement = Frame(core::FlowAddress, 1);

inline int Count(const std::vector<LoggedFrame>& log, const std::string& kind, const std::vector<std::uint8_t>& bytes) {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const LoggedFrame& f) { return f.kind == kind && f.bytes == bytes; }));
}
// The simulator's log once it holds `count` acknowledgements (or after a generous wait): the
// caption turns on-line as the last one is written, before the simulator has read and logged it.
inline std::vector<LoggedFrame> LogWithAcknowledgements(const SimProcess& sim, int count) {
  QTest::qWaitFor([&] { return Count(sim.Log(), "rx", Acknowledgement) >= count; }, 10000);
  return sim.Log();
}

// The block frames one side sent: "tx" from the processor, "rx" uploaded by the PC.
inline std::vector<LoggedFrame> Blocks(const std::vector<LoggedFrame>& log, const std::string& kind) {
  std::vector<LoggedFrame> blocks;
  for (const LoggedFrame& f : log)
    if (f.kind == kind && f.bytes.size() == core::BlockFrameSize) blocks.push_back(f);
  return blocks;
}

inline void ExpectSameBlocks(const core::ParamImage& got, const core::ParamImage& expected, const char* what) {
  for (int number = 0; number < core::BlockTotal; ++number) {
    const core::BlockId id = core::UploadBlockId(number);
    for (int j = 0; j < core::ModeBlockSize; ++j)
      ASSERT_EQ(got.Cell(id.group, id.mode, j), expected.Cell(id.group, id.mode, j))
          << what << ": block " << number << " offset " << j;
  }
}

// The longest hold of the window thread in a scenario, reported and bounded.
inline void ExpectResponsive(const Heartbeat& beat, const char* scenario) {
  std::printf("window thread, %s: longest gap %lld ms over %d beats\n", scenario,
              static_cast<long long>(beat.LongestGapMs()), beat.Beats());
  EXPECT_LT(beat.LongestGapMs(), LongestAllowedHoldMs) << scenario;
  EXPECT_GT(beat.Beats(), 0) << scenario;
}

// A simulator and the program connected to it through the system page, up to the end of the
// download; the heartbeat starts once the windows exist. The start-up port check is given no
// port, so that the simulator hears only the system page's request.
struct Session {
  explicit Session(std::vector<std::string> faults, bool keepMemory = false)
      : state(keepMemory ? NewStatePath() : std::string()), sim(WithState(std::move(faults), state)) {}
  ~Session() {
    pc.reset();
    if (!state.empty()) std::filesystem::remove(state);
  }
  bool Start() {
    if (!sim.Started()) return false;
    pc = std::make_unique<ProgramOnPort>(std::vector<std::string>{});
    beat.Restart();
    pc->ConnectTo(sim.LinkPath());
    return true;
  }
  bool WaitOnline() {
    return QTest::qWaitFor([&] { return pc->Caption().endsWith("[On-line]"); }, 30000);
  }
  bool WaitMessage() {
    return QTest::qWaitFor([&] { return !pc->dialogs.script.messages.empty(); }, 30000);
  }
  // Every cell of rows 0..3 is one the program started with or one the processor holds.
  void ExpectOnlyProcessorValues(const core::ParamImage* also = nullptr) {
    const core::ParamImage& image = testing_support::Inside(*pc->program).image();
    const int cell = also ? CellFromNowhere(image, {&pc->startImage, &factory, also})
                          : CellFromNowhere(image, {&pc->startImage, &factory});
    EXPECT_EQ(cell, -1) << "cell " << cell << " holds " << (cell >= 0 ? image[cell] : 0);
  }
  ui::Program& P() { return *pc->program; }

  // The processor's memory as it saves it after every change, read back.
  core::ParamImage Memory() const {
    // The simulator rewrites the file after every change: a reading that met a rewrite is
    // refused and taken again.
    core::ParamImage memory;
    std::string error;
    (void)QTest::qWaitFor([&] {
      memory = sim::FactorySettings();
      error = sim::LoadStateFile(state, memory);
      return error.empty();
    }, 5000);
    EXPECT_EQ(error, "");
    return memory;
  }

  static std::string NewStatePath() {
    static int made = 0;
    return (std::filesystem::temp_directory_path() /
            ("ds521-faults-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".txt"))
        .string();
  }
  static std::vector<std::string> WithState(std::vector<std::string> options, const std::string& state) {
    if (!state.empty()) options.insert(options.end(), {"--state", state});
    return options;
  }

  const core::ParamImage factory = sim::FactorySettings();
  const std::string state;  // the simulator's memory file; none unless asked for
  SimProcess sim;
  std::unique_ptr<ProgramOnPort> pc;
  Heartbeat beat;
};

}  // namespace e2e
