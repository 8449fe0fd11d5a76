// The parameter window's edits, through the session when there is one.
#include "ui/windows/ParamEdits.h"

#include "core/Params.h"
#include "core/session/Session.h"

namespace ui {

void ParamEdits::SetParam(std::uint16_t address, std::int32_t value) {
  if (session_ && !params_.Refreshing) {
    // A store nested inside this one puts the outer address back when it ends, so Storing() stays
    // right for the rest of the outer call.
    const std::uint16_t outer = storing_;
    storing_ = address;
    session_->SetParam(address, value);
    storing_ = outer;
  } else
    params_.SendParam(address, value);
}

void ParamEdits::ShowAsRefresh(const std::function<void()>& show) {
  const bool refreshing = params_.Refreshing;
  params_.Refreshing = true;
  show();
  // Not simply false: a call made during a refresh must leave that refresh running.
  params_.Refreshing = refreshing;
}

// Leaves storing_ as it is, unlike SetParam.
void ParamEdits::SelectMode(int group, int mode) {
  if (session_ && !params_.Refreshing)
    session_->SelectMode(group, mode);
  else
    params_.SelectMode(group, mode);
}

}  // namespace ui
