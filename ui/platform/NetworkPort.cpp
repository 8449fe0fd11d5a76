// A serial line over TCP, raw or through RFC 2217.
#include "ui/platform/NetworkPort.h"

#include <QMetaObject>

#include <vector>

namespace ui {

namespace {

QByteArray Bytes(const std::vector<std::uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

}  // namespace

NetworkPort::NetworkPort(QObject* parent)
    : QObject(parent),
      NamedSerialPort(""),  // a network port is always named before it opens
      delivery_([this](const std::uint8_t* b, std::uint16_t n) { RaiseReceiveData(b, n); }, [this] { return open_; }, this) {
  connectTimeout_.setSingleShot(true);
  connectTimeout_.setInterval(ConnectTimeoutMs);
  connect(&connectTimeout_, &QTimer::timeout, this, [this] {
    Fail("no answer from " + address_.host + " port " + std::to_string(address_.port) + " within " +
         std::to_string(ConnectTimeoutMs / 1000) + " s");
  });
  connect(&socket_, &QTcpSocket::connected, this, &NetworkPort::OnConnected);
  connect(&socket_, &QTcpSocket::readyRead, this, &NetworkPort::OnReadyRead);
  connect(&socket_, &QTcpSocket::errorOccurred, this, &NetworkPort::OnError);
}

NetworkPort::~NetworkPort() { ClosePort(); }

core::OpenResult NetworkPort::OpenPort() {
  if (open_) return core::OpenResult::Failure(commName_ + " is already open");
  const auto parsed = core::ParseNetworkPortName(commName_);
  if (!parsed) return core::OpenResult::Failure(commName_ + ": not a network port", core::OpenFailure::NotFound);
  if (!parsed->error.empty()) return core::OpenResult::Failure(parsed->error, core::OpenFailure::NotFound);
  address_ = *parsed;
  open_ = true;
  ready_ = false;
  waiting_.clear();
  delivery_.Clear();
  telnet_.reset();
  if (address_.kind == core::NetworkPortName::Kind::Rfc2217)
    telnet_.emplace(static_cast<std::uint32_t>(baudRate_ > 0 ? baudRate_ : 0));
  connectTimeout_.start();
  // Connected from the event loop: an open that is closed again at once (a port scan trying
  // every name) costs the server nothing, and the window never waits for the network.
  const int generation = ++connectGeneration_;
  QMetaObject::invokeMethod(this, [this, generation] {
    if (open_ && generation == connectGeneration_) Connect();
  }, Qt::QueuedConnection);
  return core::OpenResult::Success();
}

void NetworkPort::Connect() {
  socket_.connectToHost(QString::fromStdString(address_.host), address_.port);
}

void NetworkPort::OnConnected() {
  if (!open_) return;
  // Frames are small and answered one by one: each must leave at once, not wait for Nagle.
  socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  if (telnet_)
    socket_.write(Bytes(telnet_->Start()));  // the data waits for the server's agreement
  else
    BecomeReady();
}

void NetworkPort::BecomeReady() {
  ready_ = true;
  connectTimeout_.stop();
  if (!waiting_.isEmpty()) socket_.write(waiting_);
  waiting_.clear();
  socket_.flush();
}

QByteArray NetworkPort::TakeReceived() {
  const QByteArray received = socket_.readAll();
  if (!telnet_) return received;
  std::vector<std::uint8_t> data, reply;
  telnet_->Receive(reinterpret_cast<const std::uint8_t*>(received.constData()), static_cast<std::size_t>(received.size()),
                   data, reply);
  if (!reply.empty()) socket_.write(Bytes(reply));
  if (!ready_ && telnet_->state() == core::telnet::Rfc2217Client::State::Ready) BecomeReady();
  return Bytes(data);
}

void NetworkPort::OnReadyRead() {
  if (!open_) {
    socket_.readAll();
    return;
  }
  const QByteArray data = TakeReceived();
  if (telnet_ && !telnet_->Problem().empty()) {
    Fail(telnet_->Problem());
    return;
  }
  if (!data.isEmpty()) delivery_.Append(data);
}

bool NetworkPort::WriteBytes(const std::uint8_t* bytes, std::size_t count) {
  if (!open_) return false;
  if (count == 0) return true;
  QByteArray out;
  if (telnet_) {
    std::vector<std::uint8_t> escaped;
    core::telnet::EscapeData(bytes, count, escaped);
    out = Bytes(escaped);
  } else {
    out = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
  }
  if (!ready_) {
    waiting_.append(out);
    return true;
  }
  const qint64 queued = socket_.write(out);
  socket_.flush();
  return queued == out.size();
}

void NetworkPort::DiscardInput() {
  delivery_.Clear();
  if (open_ && socket_.state() == QAbstractSocket::ConnectedState) TakeReceived();  // negotiation still counts
}

void NetworkPort::ClosePort() {
  connectTimeout_.stop();
  delivery_.Clear();
  waiting_.clear();
  if (!open_) return;
  open_ = false;
  ready_ = false;
  // Bytes written just before closing (a disconnect notice) still go out; the wait is bounded
  // as a serial port's write time-out.
  if (socket_.state() == QAbstractSocket::ConnectedState && socket_.bytesToWrite() > 0)
    socket_.waitForBytesWritten(FrameDelivery::SilenceMs);
  socket_.abort();
}

void NetworkPort::OnError(QAbstractSocket::SocketError error) {
  if (!open_) return;
  std::string why = socket_.errorString().toStdString();
  if (error == QAbstractSocket::RemoteHostClosedError && telnet_ && !ready_)
    why += " before it agreed to set the serial line";
  Fail(why);
}

void NetworkPort::Fail(const std::string& why) {
  if (!open_) return;
  open_ = false;
  ready_ = false;
  connectTimeout_.stop();
  delivery_.Clear();
  waiting_.clear();
  socket_.abort();
  const QString text = QString::fromStdString(commName_ + ": " + why);
  emit PortFailed(text);
  // The link hears of it once the call that noticed the failure has returned.
  QMetaObject::invokeMethod(this, [this, text] { RaisePortFailed(text.toStdString()); }, Qt::QueuedConnection);
}

}  // namespace ui
