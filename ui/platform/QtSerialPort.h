// The serial component over QSerialPort: 8N1, no flow control, DTR and RTS on. Received bytes
// are handed on frame by frame as soon as a frame is complete, noise in front of a frame apart
// from it; anything else after 100 ms of line silence or at 2048 bytes.
#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <string>
#include <vector>

#include "core/SerialPort.h"
#include "ui/platform/FrameDelivery.h"

namespace ui {

// The serial port the user picks (a USB adapter, a COM port, a pseudo-terminal), opened through
// QSerialPort and offered to the core as its ISerialPort.
class QtSerialPort : public QObject, public core::NamedSerialPort {
  Q_OBJECT

 public:
  static constexpr int SilenceMs = FrameDelivery::SilenceMs;

  explicit QtSerialPort(QObject* parent = nullptr);
  ~QtSerialPort() override;

  core::OpenResult OpenPort() override;
  void ClosePort() override;
  bool IsOpen() const override { return port_.isOpen(); }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override;
  void DiscardInput() override;

  // Ports the user can choose: "COM1" to "COM20" on Windows; elsewhere the serial devices the
  // system lists, USB adapters first, each part in natural name order, at most 20.
  static std::vector<std::string> PortNames();
  // The ordering and cap of PortNames over a given list of devices.
  struct PortEntry {
    std::string location;  // full device path
    bool usb = false;
  };
  static std::vector<std::string> ChoosePortNames(std::vector<PortEntry> ports);
  static constexpr std::size_t MaxPortNames = 20;

 signals:
  // The open port failed (an adapter pulled out, the other end of a pseudo-terminal gone):
  // it has been closed. Raised once per failure, however many errors the device reports.
  void PortFailed(const QString& reason);

 private:
  void OnReadyRead();
  void OnError(QSerialPort::SerialPortError error);

  QSerialPort port_;
  FrameDelivery delivery_;
};

}  // namespace ui
