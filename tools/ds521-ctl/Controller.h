// ds521-ctl's run: the session on the Qt serial port and timers, its events turned into the
// command's steps, and the result printed as text or JSON.
#pragma once

#include <QObject>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "Arguments.h"
#include "core/Catalogue.h"
#include "core/Preset.h"
#include "core/session/Session.h"
#include "ui/platform/SystemSerialPort.h"
#include "ui/platform/QtTimer.h"

namespace ctl {

class Controller : public QObject, public core::ISessionObserver {
  Q_OBJECT
 public:
  explicit Controller(Arguments arguments, QObject* parent = nullptr);
  ~Controller() override;

  // Checks what can be checked before any port is opened (names, values, files); on success
  // starts the port search. The event loop's exit code is the result.
  void Start();
  // Ctrl+C or a termination request: the processor hears the closing notice, then the end.
  void Stop();

  // core::ISessionObserver
  void StatusEntered(core::LinkActivity activity, int blocks, int total) override;
  void TransferEnded(const core::TransferResult& result) override;
  void DownloadFinished() override;
  void NoticeShown(const core::Notice& notice) override;
  void QuestionAsked(const core::Question& question) override;
  void PauseAsked(int ms) override;

 private:
  struct Edit {
    const core::ParamDef* def;
    std::int32_t value;
  };
  void OnOnline();
  void Finish(int code);
  void Fail(int code, const std::string& reason);
  void Print(const QJsonObject& json, const std::string& text);
  QJsonObject Described(const core::ParamDef& def) const;
  std::string ModeText(int group) const;
  void RunDiff();

  Arguments args_;
  ui::SystemSerialPort port_;
  ui::QtTimer download_{"Timer1", 100};
  ui::QtTimer upload_{"Timer2", 300};
  ui::QtTimer portCheck_{"Timer1", 1000};
  ui::QtTimer presenceProbe_{"Timer2", 5000};
  ui::QtTimer reconnect_{"reconnect", 1000};
  std::unique_ptr<core::Session> session_;

  std::vector<const core::ParamDef*> names_;  // get
  std::vector<Edit> edits_;                   // set
  core::DecodedPreset file_;                  // diff
  std::string lastLinkError_;                 // the link's latest error message
  std::string lastStatus_;                    // watch: the status printed last
  bool online_ = false;
  bool done_ = false;
};

}  // namespace ctl
