// Where the parameter window's edits go: into the program's session, so that they are steps of
// its history and reach every front end on it, as a page's do; into the parameters themselves
// while the window stands alone (its tests and benchmarks) and while a refresh runs (the
// controls only show then: nothing is stored or sent).
#pragma once

#include <cstdint>
#include <functional>

namespace core {
class Params;
class Session;
}  // namespace core

namespace ui {

class ParamEdits {
 public:
  explicit ParamEdits(core::Params& params) : params_(params) {}
  void UseSession(core::Session* session) { session_ = session; }
  bool ThroughSession() const { return session_ != nullptr; }

  void SetParam(std::uint16_t address, std::int32_t value);
  void SelectMode(int group, int mode);
  // Whether this address is the one the window is storing now (its control shows it already).
  bool Storing(std::uint16_t address) const { return storing_ == address && storing_ != 0; }
  // Runs `show` as a refresh runs: the controls it moves store and send nothing.
  void ShowAsRefresh(const std::function<void()>& show);

 private:
  core::Params& params_;
  core::Session* session_ = nullptr;
  std::uint16_t storing_ = 0;
};

}  // namespace ui
