// Several ports' runs side by side.
#include "MultiRun.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <cstdio>

#include "Controller.h"

namespace ctl {

// Runs the command on several ports at once, each PortRun with its own Controller, thread and kept
// output. A thread's start leads to Run; when the run ends, its controller is deleted on that same
// thread and the thread's loop quits. The finished signals return to MultiRun, which prints
// everything in port order after the last one and exits the program.
PortRun::PortRun(Arguments arguments, const Plan& plan, bool json)
    : arguments_(std::move(arguments)), plan_(plan), output_(arguments_.ports.front(), json) {}

PortRun::~PortRun() = default;

void PortRun::Run() {
  // Made here and not in the constructor, so that the controller with its port and timers belongs
  // to the run's thread.
  controller_ = std::make_unique<Controller>(arguments_, plan_, output_, [this](int code) {
    code_ = code;
    // Among ports that succeeded, one ended by Ctrl+C says why it failed.
    if (stopped_ && code != ExitOk && output_.Errors().empty())
      output_.Failure(code, "stopped before the command was done");
    // Once the controller's own call has returned: then it is closed and the thread ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
          controller_.reset();
          QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
  });
  controller_->Start();
}

void PortRun::Stop() {
  stopped_ = true;
  // Null before Run and again after the run has ended.
  if (controller_) controller_->Stop();
}

MultiRun::MultiRun(const Arguments& arguments, const Plan& plan) : json_(arguments.json) {
  const int written = WrittenFileOperand(arguments.command);
  for (std::size_t i = 0; i < arguments.ports.size(); ++i) {
    Arguments one = arguments;
    one.ports = {arguments.ports[i]};
    if (written >= 0) {
      std::string& file = one.operands[static_cast<std::size_t>(written)];
      // Each port gets its own path from its index, so the runs do not write over one another's
      // file.
      file = PortFilePath(file, i);
    }
    runs_.push_back(std::make_unique<PortRun>(std::move(one), plan, json_));
  }
}

MultiRun::~MultiRun() {
  for (const auto& thread : threads_) {
    thread->quit();
    thread->wait();
  }
}

void MultiRun::Start() {
  for (const auto& run : runs_) {
    auto thread = std::make_unique<QThread>();
    run->moveToThread(thread.get());
    PortRun* r = run.get();
    connect(thread.get(), &QThread::started, r, [r] { r->Run(); });
    // This object lives on another thread than the signal's sender, so the call is queued and
    // ended_ needs no lock.
    connect(thread.get(), &QThread::finished, this, &MultiRun::OnRunEnded);
    thread->start();
    threads_.push_back(std::move(thread));
  }
}

void MultiRun::Stop() {
  for (const auto& run : runs_) QMetaObject::invokeMethod(run.get(), [r = run.get()] { r->Stop(); }, Qt::QueuedConnection);
}

void MultiRun::OnRunEnded() {
  if (++ended_ == runs_.size()) PrintAndExit();
}

void MultiRun::PrintAndExit() {
  // Every thread has ended: what the runs kept is read from here on.
  for (const auto& thread : threads_) thread->wait();
  int code = ExitOk;
  QJsonArray results;
  for (const auto& run : runs_) {
    // The first failure in port order decides: ExitOk, ExitLost, ExitTimedOut gives ExitLost.
    if (code == ExitOk) code = run->code();
    if (json_) results.append(run->output().Json(run->code()));
    std::fputs(run->output().Text().c_str(), stdout);
    std::fputs(run->output().Errors().c_str(), stderr);
  }
  if (json_) PrintJsonLine(QJsonDocument(results));
  std::fflush(stdout);
  QCoreApplication::exit(code);
}

}  // namespace ctl
