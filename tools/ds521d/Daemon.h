// ds521d's run: one session on the Qt serial port and timers, its events told to the web
// panel's clients and the link's messages printed as lines.
#pragma once

#include <QObject>

#include <memory>

#include "Options.h"
#include "core/session/Session.h"
#include "ui/platform/AnyPort.h"
#include "ui/platform/QtTimer.h"
#include "web/server/WebPanelServer.h"

namespace daemon_tool {

class Daemon : public QObject, public core::ISessionObserver {
  Q_OBJECT
 public:
  explicit Daemon(Options options, QObject* parent = nullptr);
  ~Daemon() override;
  // Listens and starts the port search; false (with the reason printed) when it cannot serve.
  bool Start();
  // The closing notice to the processor, then the end of the run.
  void Stop();

  // core::ISessionObserver: printed where a person watching the daemon wants it, and told to
  // the panel's clients.
  void StatusEntered(core::LinkActivity activity, int blocks, int total) override;
  void CaptionChanged(const std::string& status) override { if (server_) server_->CaptionChanged(status); }
  void Progress(int percent) override { if (server_) server_->Progress(percent); }
  void TransferEnded(const core::TransferResult& result) override;
  void NoticeShown(const core::Notice& notice) override;
  void QuestionAsked(const core::Question& question) override { if (server_) server_->QuestionAsked(question); }
  void ValueShown(std::uint16_t address, std::int32_t value) override { if (server_) server_->ValueShown(address, value); }
  void ValueStored(std::uint16_t address, std::int32_t value) override { if (server_) server_->ValueStored(address, value); }
  void BypassesShown() override { if (server_) server_->BypassesShown(); }
  void HistoryChanged() override { if (server_) server_->HistoryChanged(); }

 private:
  Options options_;
  ui::AnyPort port_;
  ui::QtTimer download_{"Timer1", 100};
  ui::QtTimer upload_{"Timer2", 300};
  ui::QtTimer portCheck_{"Timer1", 1000};
  ui::QtTimer presenceProbe_{"Timer2", 5000};
  ui::QtTimer reconnect_{"reconnect", 1000};
  std::unique_ptr<core::Session> session_;
  std::unique_ptr<web::WebPanelServer> server_;
  bool stopped_ = false;
};

}  // namespace daemon_tool
