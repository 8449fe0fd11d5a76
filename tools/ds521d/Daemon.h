// ds521d's run: a session per processor on the Qt serial port and timers, their events told to
// the web panel's clients and the link's messages printed as lines.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "Options.h"
#include "web/server/WebPanelServer.h"

namespace daemon_tool {

class Daemon : public QObject {
  Q_OBJECT
 public:
  explicit Daemon(Options options, QObject* parent = nullptr);
  ~Daemon() override;
  // Listens and starts each processor's port search; false (with the reason printed) when it
  // cannot serve.
  bool Start();
  // The closing notice to every processor, then the end of the run.
  void Stop();

 private:
  class Processor;
  Options options_;
  std::unique_ptr<web::WebPanelServer> server_;
  std::vector<std::unique_ptr<Processor>> processors_;
  bool stopped_ = false;
};

}  // namespace daemon_tool
