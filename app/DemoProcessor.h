// The simulated processor of --demo, and what it tells the user about the file in which it
// remembers its settings between runs.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "sim/Serve.h"

namespace ui {
class Program;
}

namespace app {

class DemoProcessor {
 public:
  DemoProcessor() = default;
  DemoProcessor(const DemoProcessor&) = delete;
  DemoProcessor& operator=(const DemoProcessor&) = delete;

  // Starts the processor on a pseudo-terminal of its own with the settings remembered in
  // `stateFile` ("": nowhere to keep them, which Attach tells). A state file that exists but cannot be read is left as
  // it is: the processor starts with the factory settings, and the file is not written until the
  // user says it may be replaced (see Attach). Returns "" or why the processor did not start.
  std::string Start(const QString& stateFile);
  std::string Device() const { return served_.Device(); }

  // Once the program shows its windows, in the language they show: asks whether a state file
  // that could not be read may be replaced, and from then on tells, once until a write
  // succeeds again, when the settings cannot be written.
  void Attach(ui::Program& program);

 private:
  void TellWriteFailure(const std::string& error);

  QObject context_;  // receives the serving thread's reports on the window thread
  ui::Program* program_ = nullptr;
  QString stateFile_;
  std::string readError_;     // why the state file could not be read, "" when it could
  std::string pendingError_;  // a write failure reported before Attach
  sim::ServedProcessor served_;  // last, so that its thread stops before the rest goes
};

}  // namespace app
