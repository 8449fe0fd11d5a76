// The command on several processors at once: one session per port, each on a thread of its
// own with its own event loop (the link's short waits after opening a port block only that
// port's run), the results printed in --port order once every run has ended.
#pragma once

#include <QObject>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Output.h"
#include "Plan.h"

namespace ctl {

class Controller;

// One port's run, living on its thread.
class PortRun : public QObject {
  Q_OBJECT
 public:
  PortRun(Arguments arguments, const Plan& plan, bool json);
  ~PortRun() override;

  void Run();   // on its thread: the session made and the port search started
  void Stop();  // on its thread: as Ctrl+C ends a run on one port

  const Arguments& arguments() const { return arguments_; }
  const PortOutput& output() const { return output_; }
  int code() const { return code_; }

 private:
  Arguments arguments_;
  const Plan& plan_;
  PortOutput output_;
  std::unique_ptr<Controller> controller_;
  int code_ = ExitLost;  // until the run tells its own
  bool stopped_ = false;
};

class MultiRun : public QObject {
  Q_OBJECT
 public:
  // `arguments` with two or more ports; `plan` outlives the runs.
  MultiRun(const Arguments& arguments, const Plan& plan);
  ~MultiRun() override;

  void Start();
  void Stop();

 private:
  void OnRunEnded();
  void PrintAndExit();

  bool json_;
  std::vector<std::unique_ptr<PortRun>> runs_;
  std::vector<std::unique_ptr<QThread>> threads_;
  std::size_t ended_ = 0;
};

}  // namespace ctl
