// The port behind a name: local serial or network.
#include "ui/platform/AnyPort.h"

#include "core/NetworkPortName.h"

namespace ui {

// Offers one port in front of two, local serial and network. OpenPort picks one by the form of the
// name, and later calls go to it through active_. Received data and failures are passed up from
// the active port only.
AnyPort::AnyPort(QObject* parent) : QObject(parent) {
  for (core::ISerialPort* port : {static_cast<core::ISerialPort*>(&local_), static_cast<core::ISerialPort*>(&network_)}) {
    port->SetOnReceiveData([this, port](const std::uint8_t* b, std::uint16_t n) {
      if (port == active_) RaiseReceiveData(b, n);
    });
    port->SetOnPortFailed([this, port](const std::string& reason) {
      if (port == active_) RaisePortFailed(reason);
    });
  }
  connect(&local_, &SystemSerialPort::PortFailed, this, &AnyPort::PortFailed);
  connect(&network_, &NetworkPort::PortFailed, this, &AnyPort::PortFailed);
}

// The handlers capture this object, so they are removed before its members are destroyed.
AnyPort::~AnyPort() {
  local_.SetOnReceiveData(nullptr);
  local_.SetOnPortFailed(nullptr);
  network_.SetOnReceiveData(nullptr);
  network_.SetOnPortFailed(nullptr);
}

bool AnyPort::IsNetworkName(const std::string& name) { return core::ParseNetworkPortName(name).has_value(); }

core::OpenResult AnyPort::OpenPort() {
  // Checked before active_ changes, or an open port could be left with nothing here to close it.
  if (active_->IsOpen()) return core::OpenResult::Failure(commName_ + " is already open");
  active_ = IsNetworkName(commName_) ? static_cast<core::ISerialPort*>(&network_) : &local_;
  active_->SetCommName(commName_);
  active_->SetBaudRate(baudRate_);
  return active_->OpenPort();
}

void AnyPort::ClosePort() { active_->ClosePort(); }

}  // namespace ui
