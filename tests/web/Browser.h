// A browser's side of the web panel in tests: a WebSocket with an Origin, every message it was
// told, and how it was closed; and a wait for a condition on Qt's event loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <functional>
#include <vector>

#include "WaitFor.h"

namespace web_test {

class Browser {
 public:
  explicit Browser(const QString& origin) : socket_(origin) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { messages.push_back(QJsonDocument::fromJson(text.toUtf8()).object()); });
    QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed = true; });
  }
  void Open(const QString& url) { socket_.open(QUrl(url)); }
  void Send(const QString& text) { socket_.sendTextMessage(text); }
  void Send(const QJsonObject& o) { Send(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))); }
  // The first message of `type` from message number `from` on.
  const QJsonObject* Find(const QString& type, std::size_t from = 0) const {
    for (std::size_t i = from; i < messages.size(); ++i)
      if (messages[i]["type"] == type) return &messages[i];
    return nullptr;
  }
  bool Has(const QString& type) const { return Find(type) != nullptr; }
  bool WaitForType(const QString& type, std::size_t from = 0) {
    return WaitFor([&] { return Find(type, from) != nullptr || closed; }) && Find(type, from);
  }
  // The value the server last told of an address, or -1.
  int LastValue(std::uint16_t address) const {
    int v = -1;
    for (const QJsonObject& m : messages) {
      const QJsonArray list = m["type"] == "state" ? m["params"].toArray() : m["values"].toArray();
      for (const auto& e : list)
        if (e.toObject()["a"].toInt() == address) v = e.toObject()["v"].toInt();
    }
    return v;
  }
  // Whether the link was on-line as last told.
  bool Online() const {
    for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
      if ((*m)["type"] == "link") return (*m)["online"].toBool();
      if ((*m)["type"] == "state") return (*m)["link"].toObject()["online"].toBool();
    }
    return false;
  }
  QWebSocket& socket() { return socket_; }

  std::vector<QJsonObject> messages;
  bool closed = false;

 private:
  QWebSocket socket_;
};

}  // namespace web_test
