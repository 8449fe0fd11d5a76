// The serial component over the Win32 communications API.
#include "ui/platform/WinSerialPort.h"

#include <windows.h>

#include <QMetaObject>

#include <algorithm>
#include <utility>

#include "core/Frames.h"

namespace ui {

namespace {

HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

QString SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString message = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                               : QStringLiteral("system error %1").arg(error);
  if (text) LocalFree(text);
  return message;
}

// 8N1, no flow control of any kind, both modem lines held on while open.
void LineSettings(DCB& dcb, int baud, bool modemLines) {
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = modemLines ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fRtsControl = modemLines ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.XonLim = 500;
  dcb.XoffLim = 500;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.ErrorChar = 0;
}

}  // namespace

WinSerialPort::WinSerialPort(QObject* parent)
    : QObject(parent),
      delivery_([this](const std::uint8_t* b, std::uint16_t n) { RaiseReceiveData(b, n); }, [this] { return IsOpen(); },
                this) {}

WinSerialPort::~WinSerialPort() { ClosePort(); }

std::wstring WinSerialPort::DevicePath(const std::string& name) {
  const std::wstring wide = QString::fromStdString(name).toStdWString();
  // "COM10" and above can only be opened through the device namespace; a full path stays.
  return wide.starts_with(L"\\\\") ? wide : L"\\\\.\\" + wide;
}

std::vector<std::string> WinSerialPort::PortNames() {
  std::vector<std::string> names;
  for (int n = 1; n <= 20; ++n) names.push_back("COM" + std::to_string(n));
  return names;
}

core::OpenResult WinSerialPort::OpenPort() {
  if (IsOpen()) return core::OpenResult::Failure(commName_ + " is already open");
  const HANDLE h = CreateFileW(DevicePath(commName_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const std::string detail = SystemMessage(error).toStdString();
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
        return core::OpenResult::Failure(commName_ + ": no such port", core::OpenFailure::NotFound);
      case ERROR_ACCESS_DENIED:  // what Windows says of a COM port another program holds
      case ERROR_SHARING_VIOLATION:
        return core::OpenResult::Failure(commName_ + ": in use by another program (" + detail + ")",
                                         core::OpenFailure::InUse);
      default:
        return core::OpenResult::Failure(commName_ + ": " + detail, core::OpenFailure::Other);
    }
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  bool serial = GetCommState(h, &dcb) != FALSE;
  if (serial) {
    LineSettings(dcb, baudRate_, true);
    if (!SetCommState(h, &dcb)) {
      // A line without modem lines (Wine's COM port on a pseudo-terminal) refuses them; the
      // port works without, so they are raised separately and a refusal is harmless.
      LineSettings(dcb, baudRate_, false);
      serial = SetCommState(h, &dcb) != FALSE;
      if (serial) {
        EscapeCommFunction(h, SETDTR);
        EscapeCommFunction(h, SETRTS);
      }
    }
  }
  // A read returns as soon as anything is in, or after ReadWaitMs with nothing, so that the
  // port's thread sees its queue often; the silence that ends a chunk is timed here instead.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = ReadWaitMs;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
  if (serial) serial = SetCommTimeouts(h, &timeouts) != FALSE;
  if (!serial) {
    const std::string detail = SystemMessage(GetLastError()).toStdString();
    CloseHandle(h);
    return core::OpenResult::Failure(commName_ + ": not a serial device (" + detail + ")",
                                     core::OpenFailure::NotSerial);
  }
  // A freshly opened port starts empty: what waited in the driver belongs to an exchange
  // that is over.
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
  // Whether the driver tells its line's state: then a line that goes away is seen while idle.
  DWORD errors = 0;
  COMSTAT status{};
  watchLine_ = ClearCommError(h, &errors, &status) != FALSE;

  handle_ = h;
  ++session_;
  delivery_.Clear();
  {
    std::lock_guard lock(mutex_);
    requests_.clear();
    received_.clear();
    stop_ = false;
    running_ = true;
    discardsAsked_ = discardsDone_ = 0;
  }
  takePosted_ = false;
  thread_ = std::thread([this] { Run(); });
  return core::OpenResult::Success();
}

void WinSerialPort::StopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  thread_.join();
}

void WinSerialPort::ClosePort() {
  delivery_.Clear();
  if (!IsOpen()) return;
  // The thread writes what is queued (a disconnect notice just before closing) before it ends;
  // each write is bounded by the write time-out.
  StopThread();
  CloseHandle(AsHandle(handle_));
  handle_ = nullptr;
  std::lock_guard lock(mutex_);
  requests_.clear();
  received_.clear();
}

bool WinSerialPort::WriteBytes(const std::uint8_t* bytes, std::size_t count) {
  if (!IsOpen()) return false;
  if (count == 0) return true;
  std::lock_guard lock(mutex_);
  requests_.push_back({false, std::vector<std::uint8_t>(bytes, bytes + count)});
  return true;
}

void WinSerialPort::DiscardInput() {
  delivery_.Clear();
  if (!IsOpen()) return;
  // The port's thread empties the driver's buffer between two reads, after the writes queued
  // before; what it read until then is dropped here, what comes after is kept. The wait is
  // one read's time-out, or a write's.
  std::unique_lock lock(mutex_);
  const unsigned asked = ++discardsAsked_;
  requests_.push_back({true, {}});
  discarded_.wait(lock, [&] { return discardsDone_ == asked || !running_; });
  received_.clear();
}

bool WinSerialPort::WriteAll(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr))
      return false;
    if (written == 0) break;  // timed out with nothing moving: the rest is lost, as on a dead line
    done += written;
  }
  return true;
}

void WinSerialPort::Run() {
  struct Ended {  // however the thread ends, a waiting DiscardInput goes on
    WinSerialPort* port;
    ~Ended() {
      std::lock_guard lock(port->mutex_);
      port->running_ = false;
      port->discarded_.notify_all();
    }
  } ended{this};
  const unsigned session = session_;
  const auto failed = [this, session] {
    const QString reason = SystemMessage(GetLastError());
    QMetaObject::invokeMethod(this, [this, session, reason] { OnThreadFailed(session, reason); },
                              Qt::QueuedConnection);
  };
  std::uint8_t buffer[4096];
  for (;;) {
    Request request;
    bool have = false, stopping = false;
    {
      std::lock_guard lock(mutex_);
      stopping = stop_;
      if (!requests_.empty()) {
        request = std::move(requests_.front());
        requests_.pop_front();
        have = true;
      }
    }
    if (have) {
      if (request.discard) {
        PurgeComm(AsHandle(handle_), PURGE_RXCLEAR);
        std::lock_guard lock(mutex_);
        ++discardsDone_;
        discarded_.notify_all();
      } else if (!WriteAll(request.bytes) && !stopping) {
        failed();
        return;
      }
      continue;
    }
    if (stopping) return;
    DWORD count = 0;
    if (!ReadFile(AsHandle(handle_), buffer, sizeof buffer, &count, nullptr)) {
      failed();
      return;
    }
    if (count == 0) {
      // A line whose other end went away may go on reading nothing without an error (Wine's
      // COM port on a pseudo-terminal does, until something is written); its driver's state
      // says so.
      DWORD errors = 0;
      COMSTAT status{};
      if (watchLine_ && !ClearCommError(AsHandle(handle_), &errors, &status)) {
        failed();
        return;
      }
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      received_.insert(received_.end(), buffer, buffer + count);
    }
    if (!takePosted_.exchange(true))
      QMetaObject::invokeMethod(this, &WinSerialPort::TakeReceived, Qt::QueuedConnection);
  }
}

void WinSerialPort::TakeReceived() {
  takePosted_ = false;
  QByteArray taken;
  {
    std::lock_guard lock(mutex_);
    taken = QByteArray(reinterpret_cast<const char*>(received_.data()), static_cast<qsizetype>(received_.size()));
    received_.clear();
  }
  if (!IsOpen()) return;
  delivery_.Append(taken);
}

void WinSerialPort::OnThreadFailed(unsigned session, const QString& reason) {
  if (session != session_ || !IsOpen()) return;
  ClosePort();
  const QString text = QString::fromStdString(commName_) + ": " + reason;
  emit PortFailed(text);
  RaisePortFailed(text.toStdString());
}

}  // namespace ui
