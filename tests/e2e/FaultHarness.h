// Helpers for the fault scenarios: the whole program on one port with dialogs that answer from
// a script but pause for real, a heartbeat that shows how long the window thread was held,
// the process's CPU clock, and the check that the image holds only values someone sent.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <time.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "../ui/ScriptedDialogs.h"
#include "core/ParamImage.h"
#include "ui/Program.h"
#include "ui/TComm.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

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
// 100 ms while connecting) and a loaded machine's scheduling, far below a freeze.
inline constexpr qint64 LongestAllowedHoldMs = 600;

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
    startImage = program->image;
    program->form1->show();
  }
  // The user picks `port` on the system page and presses "连接", without waiting for a check.
  void ConnectTo(const std::string& port) {
    QComboBox* box = program->PortBox();
    box->addItem(QString::fromStdString(port));
    box->setCurrentIndex(box->count() - 1);
    program->linkControl->RzComboBox1Change();
    program->form2->RzButton13->click();
  }
  QString Caption() const { return program->form1->windowTitle(); }
  QStringList Messages() const { return dialogs.script.MessageTexts(); }

  TComm comm;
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

}  // namespace e2e
