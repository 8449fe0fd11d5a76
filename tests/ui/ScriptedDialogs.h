// A dialog double for window tests: records every box and pause, answers from a script.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "ui/platform/Dialogs.h"

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testing_support {

class ScriptedDialogs final : public ui::IDialogs {
 public:
  struct Shown {
    QString text;
    QString title;
    ui::MessageKind kind;
    QString detail = {};  // shown on request
  };

  void Message(QWidget*, const QString& text, const QString& title, ui::MessageKind kind) override {
    messages.push_back({text, title, kind});
  }
  void MessageWithDetail(QWidget*, const QString& text, const QString& title, ui::MessageKind kind,
                         const QString& detail) override {
    messages.push_back({text, title, kind, detail});
  }
  void Notify(QWidget*, const QString& text, const QString& title) override {
    notices.push_back({text, title, ui::MessageKind::Warning});
  }
  bool AskYesNo(QWidget*, const QString& text, const QString& title) override {
    questions.push_back({text, title, ui::MessageKind::Information});
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  QString OpenFileName(QWidget*, const QString& filter) override { return NextFile(filter); }
  QString SaveFileName(QWidget*, const QString& filter) override { return NextFile(filter); }
  void Pause(int ms) override { pauses.push_back(ms); }

  QStringList MessageTexts() const {
    QStringList texts;
    for (const auto& m : messages) texts << m.text;
    return texts;
  }

  std::vector<Shown> messages;
  std::vector<Shown> notices;
  std::vector<Shown> questions;
  std::deque<bool> answers;      // Yes/No answers in order; No when empty
  std::deque<QString> files;     // file names the dialogs return in order; cancel when empty
  QStringList filters;
  std::vector<int> pauses;

 private:
  QString NextFile(const QString& filter) {
    filters << filter;
    if (files.empty()) return {};
    QString f = files.front();
    files.pop_front();
    return f;
  }
};

}  // namespace testing_support
