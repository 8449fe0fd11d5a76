// The run's output, as it comes or kept per port.
#include "Output.h"

#include <QJsonDocument>

#include <cstdio>

#include "Arguments.h"

namespace ctl {

namespace {

// Turns results and failures into text or JSON. StreamOutput prints at once; PortOutput collects
// text, errors and one JSON object for MultiRun to print later, and only its notes go straight to
// standard error.
QJsonObject ErrorObject(int code, const std::string& reason) {
  return {{"kind", ExitKind(code)}, {"exit", code}, {"reason", QString::fromStdString(reason)}};
}

}  // namespace

const char* ExitKind(int code) {
  switch (code) {
    case ExitNoDevice: return "no-device";
    case ExitPermission: return "permission";
    case ExitTimedOut: return "timed-out";
    case ExitRefusedFile: return "refused-file";
    case ExitBadValue: return "bad-value";
    case ExitLost: return "lost";
    case ExitUsage: return "usage";
    default: return "failed";
  }
}

void PrintJsonLine(const QJsonDocument& json) {
  const QByteArray bytes = json.toJson(QJsonDocument::Compact);
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  // Flushed for each line, so that a program reading watch's events through a pipe gets them as
  // they happen.
  std::fflush(stdout);
}

void StreamOutput::Result(const QJsonObject& json, const std::string& text) {
  if (json_) return PrintJsonLine(QJsonDocument(json));
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void StreamOutput::Failure(int code, const std::string& reason) {
  std::fprintf(stderr, "ds521-ctl: %s\n", reason.c_str());
  // With JSON, the reason goes to standard error and the error object to standard output as well.
  if (json_) PrintJsonLine(QJsonDocument(QJsonObject{{"error", ErrorObject(code, reason)}}));
}

void StreamOutput::Note(const std::string& text) { std::fprintf(stderr, "ds521-ctl: %s\n", text.c_str()); }

void PortOutput::Result(const QJsonObject& json, const std::string& text) {
  if (json_) {
    // Merged key by key: a later result replaces an equal key from an earlier one.
    for (auto it = json.begin(); it != json.end(); ++it) object_.insert(it.key(), it.value());
    return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    // Every line gets the prefix: for port P, "a\nb" becomes "P: a\nP: b\n", the missing last
    // newline added. An empty text adds nothing.
    text_ += port_ + ": " + text.substr(start, next - start);
    if (end == std::string::npos) text_ += '\n';
    start = next;
  }
}

void PortOutput::Failure(int code, const std::string& reason) {
  errors_ += "ds521-ctl: " + port_ + ": " + reason + "\n";
  if (json_) object_.insert("error", ErrorObject(code, reason));
}

void PortOutput::Note(const std::string& text) {
  // One call, one line: lines of several ports' runs do not mix.
  std::fprintf(stderr, "ds521-ctl: %s: %s\n", port_.c_str(), text.c_str());
}

QJsonObject PortOutput::Json(int code) const {
  QJsonObject o = object_;
  // Inserted last, so these two keys override whatever the results held.
  o.insert("port", QString::fromStdString(port_));
  o.insert("exit", code);
  return o;
}

}  // namespace ctl
