// Where a run's results and reasons go: straight to standard output and error for one port;
// kept per port for several, and printed in --port order once every port's run has ended.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace ctl {

// The kind's word in a JSON error ("no-device", "timed-out", ...).
const char* ExitKind(int code);

class Output {
 public:
  virtual ~Output() = default;
  // A result: the JSON object with --json, else the text (whole lines).
  virtual void Result(const QJsonObject& json, const std::string& text) = 0;
  // A failure of kind `code`: its reason on standard error, and with --json its error object.
  virtual void Failure(int code, const std::string& reason) = 0;
  // A message for standard error as it comes (--verbose).
  virtual void Note(const std::string& text) = 0;
};

// One port: everything printed at once, as it comes.
class StreamOutput final : public Output {
 public:
  explicit StreamOutput(bool json) : json_(json) {}
  void Result(const QJsonObject& json, const std::string& text) override;
  void Failure(int code, const std::string& reason) override;
  void Note(const std::string& text) override;

 private:
  bool json_;
};

// One of several ports: the results kept, each line after the port's name; the JSON results
// gathered into one object. Written by the port's own run only, read once it has ended.
class PortOutput final : public Output {
 public:
  PortOutput(std::string port, bool json) : port_(std::move(port)), json_(json) {}
  void Result(const QJsonObject& json, const std::string& text) override;
  void Failure(int code, const std::string& reason) override;
  void Note(const std::string& text) override;

  // The kept standard output and error; the JSON object with "port" and "exit" = `code`.
  const std::string& Text() const { return text_; }
  const std::string& Errors() const { return errors_; }
  QJsonObject Json(int code) const;

 private:
  std::string port_;
  bool json_;
  std::string text_, errors_;
  QJsonObject object_;
};

// Prints `json` as one compact line on standard output.
void PrintJsonLine(const QJsonDocument& json);

}  // namespace ctl
