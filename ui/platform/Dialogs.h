// The one seam for everything modal: message boxes, Yes/No questions, file dialogs and the
// few short blocking pauses. The program uses QtDialogs; tests script a double.
#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

class QWidget;

namespace ui {

class ProgramSettings;

enum class MessageKind { Information, Error, Warning };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // A modal box with one OK button, owned by `owner`.
  virtual void Message(QWidget* owner, const QString& text, const QString& title, MessageKind kind) = 0;
  // The same with `detail` shown on request (a "Show Details" button).
  virtual void MessageWithDetail(QWidget* owner, const QString& text, const QString& title, MessageKind kind,
                                 const QString& /*detail*/) {
    Message(owner, text, title, kind);
  }
  // A box that does not block: the caller goes on at once (used where a running check must not stop).
  virtual void Notify(QWidget* owner, const QString& text, const QString& title) = 0;
  // A modal Yes/No question; true for Yes.
  virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& title) = 0;
  // Empty when the user cancels. `filter` in Qt's form, for example "*.dat (*.dat)".
  virtual QString OpenFileName(QWidget* owner, const QString& filter) = 0;
  virtual QString SaveFileName(QWidget* owner, const QString& filter) = 0;
  // Blocks the window thread for `ms` milliseconds.
  virtual void Pause(int ms) = 0;
  // Where the file dialogs open and which folder they remember (none: the program's default).
  virtual void UseSettings(ProgramSettings* /*settings*/) {}
  // The language of the dialogs' own captions and of Qt's buttons and file dialogs.
  virtual void SetEnglish(bool /*english*/) {}
};

class QtDialogs final : public IDialogs {
 public:
  QtDialogs();  // after the QApplication: starts in Chinese, the program's first language
  ~QtDialogs() override;
  void Message(QWidget* owner, const QString& text, const QString& title, MessageKind kind) override;
  void MessageWithDetail(QWidget* owner, const QString& text, const QString& title, MessageKind kind,
                         const QString& detail) override;
  void Notify(QWidget* owner, const QString& text, const QString& title) override;
  bool AskYesNo(QWidget* owner, const QString& text, const QString& title) override;
  QString OpenFileName(QWidget* owner, const QString& filter) override;
  QString SaveFileName(QWidget* owner, const QString& filter) override;
  void Pause(int ms) override;
  void UseSettings(ProgramSettings* settings) override { settings_ = settings; }
  void SetEnglish(bool english) override;

 private:
  QString StartFolder() const;
  void Remember(const QString& chosen);
  ProgramSettings* settings_ = nullptr;
  bool english_ = false;
  std::unique_ptr<QTranslator> qtChinese_;  // Qt's own texts in Chinese, while Chinese is shown
};

}  // namespace ui
