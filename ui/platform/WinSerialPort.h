// The serial component on Windows, over the Win32 communications API: 8N1, no flow control, DTR
// and RTS on. One thread of its own reads and writes the port; received bytes reach the window
// thread as every port's do (FrameDelivery): a frame as soon as it is complete, anything else
// after 100 ms of line silence or at 2048 bytes.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/SerialPort.h"
#include "ui/platform/FrameDelivery.h"

namespace ui {

class WinSerialPort : public QObject, public core::NamedSerialPort {
  Q_OBJECT

 public:
  static constexpr int SilenceMs = FrameDelivery::SilenceMs;
  // How long one read waits for a first byte before the port's thread looks at its queue.
  static constexpr unsigned ReadWaitMs = 10;
  // How long one write may take before the rest of it is tried again.
  static constexpr unsigned WriteTimeoutMs = 100;

  explicit WinSerialPort(QObject* parent = nullptr);
  ~WinSerialPort() override;

  core::OpenResult OpenPort() override;
  void ClosePort() override;
  bool IsOpen() const override { return handle_ != nullptr; }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override;
  void DiscardInput() override;

  // Ports the user can choose: "COM1" to "COM20".
  static std::vector<std::string> PortNames();
  // The device path CreateFileW opens for a port name: "COM12" -> \\.\COM12.
  static std::wstring DevicePath(const std::string& name);

 signals:
  // The open port failed (an adapter pulled out, the other end gone): it has been closed.
  void PortFailed(const QString& reason);

 private:
  // What the window thread asks of the port's thread, in call order.
  struct Request {
    bool discard = false;  // drop what was received so far; else write `bytes`
    std::vector<std::uint8_t> bytes;
  };

  void Run();
  bool WriteAll(const std::vector<std::uint8_t>& bytes);
  void TakeReceived();
  void OnThreadFailed(unsigned session, const QString& reason);
  void StopThread();

  void* handle_ = nullptr;  // the open port's HANDLE, or none
  bool watchLine_ = false;  // the driver answers for its line's state (set before the thread starts)
  std::thread thread_;
  std::mutex mutex_;  // guards everything below that the two threads share
  std::deque<Request> requests_;
  std::vector<std::uint8_t> received_;  // read by the port's thread, not yet taken
  bool stop_ = false;
  bool running_ = false;  // the port's thread has not ended
  std::condition_variable discarded_;
  unsigned discardsAsked_ = 0, discardsDone_ = 0;
  std::atomic<bool> takePosted_{false};
  unsigned session_ = 0;  // counts opens: news from an earlier open's thread is stale

  FrameDelivery delivery_;  // what the window thread took, handed on frame by frame
};

}  // namespace ui
