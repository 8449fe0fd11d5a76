// The port the program and ds521-ctl talk through: a local serial port, or a serial line on
// the network ("tcp:HOST:PORT", "rfc2217:HOST:PORT"), picked by the name at each open.
#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <vector>

#include "core/SerialPort.h"
#include "ui/platform/NetworkPort.h"
#include "ui/platform/SystemSerialPort.h"

namespace ui {

class AnyPort : public QObject, public core::NamedSerialPort {
  Q_OBJECT

 public:
  explicit AnyPort(QObject* parent = nullptr);
  ~AnyPort() override;

  core::OpenResult OpenPort() override;
  void ClosePort() override;
  bool IsOpen() const override { return active_->IsOpen(); }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override { return active_->WriteBytes(bytes, count); }
  void DiscardInput() override { active_->DiscardInput(); }

  // The local serial ports the system lists (network ports are named by the user).
  static std::vector<std::string> PortNames() { return SystemSerialPort::PortNames(); }
  static bool IsNetworkName(const std::string& name);

  SystemSerialPort& local() { return local_; }
  NetworkPort& network() { return network_; }

 signals:
  void PortFailed(const QString& reason);

 private:
  SystemSerialPort local_;
  NetworkPort network_;
  core::ISerialPort* active_ = &local_;
};

}  // namespace ui
