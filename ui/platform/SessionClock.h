// The timers of one session on Qt's event loop, and the ticks they give it: the link's four,
// the wait before "System Reset" reconnects, and the link's short waits after a port opens.
#pragma once

#include "core/session/Session.h"
#include "ui/platform/QtTimer.h"

namespace ui {

class SessionClock {
 public:
  // For the session's constructor; the clock must outlive the session.
  core::SessionTimers Timers() { return {download_, upload_, portCheck_, presenceProbe_, reconnect_, &pause_}; }
  // Each timer's tick to the session of the same name.
  void Drive(core::Session& session) {
    download_.SetOnTick([&session] { session.DownloadTick(); });
    upload_.SetOnTick([&session] { session.UploadTick(); });
    portCheck_.SetOnTick([&session] { session.PortCheckTick(); });
    presenceProbe_.SetOnTick([&session] { session.PresenceProbeTick(); });
    reconnect_.SetOnTick([&session] { session.ReconnectTick(); });
    pause_.SetOnTick([&session] { session.PauseTick(); });
  }

 private:
  QtTimer download_{"Timer1", 100};
  QtTimer upload_{"Timer2", 300};
  QtTimer portCheck_{"Timer1", 1000};
  QtTimer presenceProbe_{"Timer2", 5000};
  QtTimer reconnect_{"reconnect", 1000};
  QtPause pause_{"LinkPause"};
};

}  // namespace ui
