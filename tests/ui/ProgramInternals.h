// What the program holds inside, for window tests, end-to-end tests and benchmarks that set up
// or check a state no command of the windows reaches: an image written whole, the link put
// on-line, a timer stopped so that its ticks are driven by hand. The windows themselves go
// through the session.
#pragma once

#include "core/Link.h"
#include "core/LinkControl.h"
#include "core/ParamImage.h"
#include "core/Params.h"
#include "core/session/Session.h"
#include "ui/platform/QtTimer.h"
#include "ui/windows/Program.h"

namespace testing_support {

class ProgramInternals {
 public:
  explicit ProgramInternals(ui::Program& program) : program_(program) {}

  core::ParamImage& image() const { return program_.image_; }
  core::Link& link() const { return program_.link_; }
  core::Params& params() const { return program_.params_; }
  core::LinkControl* linkControl() const { return &program_.session_->linkControl(); }
  // The link's timers, as the session runs them.
  ui::QtTimer& downloadTimer() const { return program_.downloadTimer_; }    // 100 ms
  ui::QtTimer& uploadTimer() const { return program_.uploadTimer_; }        // 300 ms
  ui::QtTimer& portCheckTimer() const { return program_.portCheckTimer_; }  // 1000 ms
  ui::QtTimer& presenceTimer() const { return program_.presenceTimer_; }    // 5000 ms
  ui::QtTimer& reconnectTimer() const { return program_.reconnectTimer_; }  // 1000 ms

 private:
  ui::Program& program_;
};

inline ProgramInternals Inside(ui::Program& program) { return ProgramInternals(program); }

}  // namespace testing_support
