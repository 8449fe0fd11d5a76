// The serial component over QSerialPort.
#include "ui/platform/QtSerialPort.h"

#include <QMetaObject>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>


namespace ui {

namespace {

// "ttyS2" before "ttyS10": runs of digits compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      const auto sa = na.find_first_not_of('0'), sb = nb.find_first_not_of('0');
      const std::string ta = sa == std::string::npos ? "" : na.substr(sa);
      const std::string tb = sb == std::string::npos ? "" : nb.substr(sb);
      if (ta.size() != tb.size()) return ta.size() < tb.size();
      if (ta != tb) return ta < tb;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;  // equal up to leading zeros: still a strict order
}

}  // namespace

QtSerialPort::QtSerialPort(QObject* parent)
    : QObject(parent),
      delivery_([this](const std::uint8_t* b, std::uint16_t n) { RaiseReceiveData(b, n); },
                [this] { return port_.isOpen(); }, this) {
  connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::OnReadyRead);
  connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::OnError);
}

QtSerialPort::~QtSerialPort() { ClosePort(); }

core::OpenResult QtSerialPort::OpenPort() {
  const QString name = QString::fromStdString(commName_);
  if (port_.isOpen()) return core::OpenResult::Failure(commName_ + " is already open");
  port_.setPortName(name);
  port_.setBaudRate(baudRate_);
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!port_.open(QIODevice::ReadWrite)) {
    const QSerialPort::SerialPortError error = port_.error();
    const std::string detail = port_.errorString().toStdString();
    port_.clearError();
    switch (error) {
      case QSerialPort::DeviceNotFoundError:
        return core::OpenResult::Failure(commName_ + ": no such port", core::OpenFailure::NotFound);
      case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
        // Qt says "permission" both for a device the user may not open and for one that another
        // program has locked; the device's own access rights tell the two apart.
        if (const std::string device = commName_.starts_with('/') ? commName_ : "/dev/" + commName_;
            ::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
          return core::OpenResult::Failure(commName_ + ": permission denied (" + detail + ")",
                                           core::OpenFailure::PermissionDenied);
#endif
        return core::OpenResult::Failure(commName_ + ": in use by another program (" + detail + ")",
                                         core::OpenFailure::InUse);
      case QSerialPort::OpenError:
        return core::OpenResult::Failure(commName_ + " is already open", core::OpenFailure::InUse);
      default:
        return core::OpenResult::Failure(commName_ + ": not a serial device (" + detail + ")",
                                         core::OpenFailure::NotSerial);
    }
  }
  // Both modem lines on. A pseudo-terminal has none and refuses; the port works without them.
  port_.setDataTerminalReady(true);
  port_.setRequestToSend(true);
  // A freshly opened port starts empty, as a serial driver's does: bytes a pseudo-terminal
  // kept while the port was closed belong to an exchange that is over.
  port_.clear(QSerialPort::Input);
  port_.clearError();
  delivery_.Clear();
  return core::OpenResult::Success();
}

void QtSerialPort::ClosePort() {
  delivery_.Clear();
  if (!port_.isOpen()) return;
  // Bytes written just before closing (a disconnect notice) still go out, as they would from
  // a writer thread; the wait is bounded like a write time-out.
  if (port_.bytesToWrite() > 0) port_.waitForBytesWritten(SilenceMs);
  port_.close();
  port_.clearError();
}

bool QtSerialPort::WriteBytes(const std::uint8_t* bytes, std::size_t count) {
  if (!port_.isOpen()) return false;
  if (count == 0) return true;
  const qint64 queued = port_.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(count));
  // Hand the bytes to the system now, so that they leave even while the window thread then
  // waits; what the system cannot take yet follows from the event loop, in order.
  port_.flush();
  return queued == static_cast<qint64>(count);
}

void QtSerialPort::DiscardInput() {
  delivery_.Clear();
  if (!port_.isOpen()) return;
  port_.clear(QSerialPort::Input);
  port_.readAll();  // anything Qt had already taken from the system
  port_.clearError();
}

void QtSerialPort::OnReadyRead() { delivery_.Append(port_.readAll()); }

void QtSerialPort::OnError(QSerialPort::SerialPortError error) {
  if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
      error != QSerialPort::WriteError)
    return;
  if (!port_.isOpen()) return;
  const QString reason = port_.errorString();
  delivery_.Clear();
  port_.close();
  port_.clearError();
  const QString text = QString::fromStdString(commName_) + ": " + reason;
  emit PortFailed(text);
  // The link hears of it once the call that noticed the failure (a write, say) has returned.
  QMetaObject::invokeMethod(this, [this, text] { RaisePortFailed(text.toStdString()); }, Qt::QueuedConnection);
}

std::vector<std::string> QtSerialPort::ChoosePortNames(std::vector<PortEntry> ports) {
  std::sort(ports.begin(), ports.end(), [](const PortEntry& a, const PortEntry& b) {
    if (a.usb != b.usb) return a.usb;
    return NaturalLess(a.location, b.location);
  });
  std::vector<std::string> names;
  for (const PortEntry& p : ports) {
    if (names.size() == MaxPortNames) break;
    if (std::find(names.begin(), names.end(), p.location) == names.end()) names.push_back(p.location);
  }
  return names;
}

std::vector<std::string> QtSerialPort::PortNames() {
#ifdef Q_OS_WIN
  std::vector<std::string> names;
  for (int n = 1; n <= 20; ++n) names.push_back("COM" + std::to_string(n));
  return names;
#else
  std::vector<PortEntry> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    ports.push_back({info.systemLocation().toStdString(), info.hasVendorIdentifier()});
  return ChoosePortNames(std::move(ports));
#endif
}

}  // namespace ui
