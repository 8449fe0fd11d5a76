// ds521-ctl's run: the session on the Qt serial port and timers, its events turned into the
// command's steps, and the result printed as text or JSON.
#pragma once

#include <QObject>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "Arguments.h"
#include "Output.h"
#include "Plan.h"
#include "core/session/Session.h"
#include "ui/platform/AnyPort.h"
#include "ui/platform/SessionClock.h"

namespace ctl {

class Controller : public QObject, public core::ISessionObserver {
  Q_OBJECT
 public:
  // `plan`: the command's checked operands (PreparePlan), outliving the run. `finished` is
  // called with the exit code once the run has ended, from the event loop.
  Controller(Arguments arguments, const Plan& plan, Output& output, std::function<void(int)> finished,
             QObject* parent = nullptr);
  ~Controller() override;

  // Starts the port search; the command's steps follow the session's events.
  void Start();
  // Ctrl+C or a termination request: the processor hears the closing notice, then the end.
  void Stop();

  // core::ISessionObserver
  void StatusEntered(core::LinkActivity activity, int blocks, int total) override;
  void TransferEnded(const core::TransferResult& result) override;
  void DownloadFinished() override;
  void NoticeShown(const core::Notice& notice) override;
  void QuestionAsked(const core::Question& question) override;

 private:
  void OnOnline();
  void Finish(int code);
  void Fail(int code, const std::string& reason);
  QJsonObject Described(const core::ParamDef& def) const;
  std::string ModeText(int group) const;
  void RunDiff();
  // copy, eq-import: the change is made; once its frames are out or its upload is done, the end.
  void AfterChange();
  void ReportChange();
  void RunReport();

  Arguments args_;
  const Plan& plan_;
  Output& output_;
  std::function<void(int)> finished_;
  ui::AnyPort port_;
  ui::SessionClock clock_;  // before the session, which holds its timers
  std::unique_ptr<core::Session> session_;

  std::string changeText_;                    // copy, eq-import: what was done, as printed
  bool waitingForUpload_ = false;
  std::string lastLinkError_;                 // the link's latest error message
  std::string lastStatus_;                    // watch: the status printed last
  bool online_ = false;
  bool done_ = false;
};

}  // namespace ctl
