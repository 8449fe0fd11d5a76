// Several processors on one desktop, one room each: a program (port, session, history, frame
// and windows) per processor, one frame shown at a time and a menu in each to pick another.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SerialPort.h"
#include "ui/platform/Dialogs.h"
#include "ui/windows/Program.h"

class QMenu;
class QWidget;

namespace ui {

struct ProcessorSetOptions {
  // What every processor's program starts with. Its firstPorts and transientPorts (--port, the
  // simulated processor) are the first processor's only; its settingsFile is the first one's,
  // beside which the others have theirs.
  ProgramOptions program;
  // The file of the set's names and count; "" for none.
  QString setFile;
  // Processors named on the command line (name, port): the run has exactly these, and the
  // remembered set is left as it is. Empty: the remembered set.
  struct Named {
    QString name;
    std::string port;
  };
  std::vector<Named> named;
  // Each processor's port and dialogs.
  std::function<std::unique_ptr<core::ISerialPort>()> makePort;
  std::function<std::unique_ptr<IDialogs>()> makeDialogs;
  // Asks for a processor's name over `parent`; nullopt when cancelled. Without it, a plain
  // input box.
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label,
                                       const QString& text)>
      askName;
};

class ProcessorSet {
 public:
  static constexpr int MaxProcessors = 16;
  static constexpr int MaxNameLength = 64;

  explicit ProcessorSet(ProcessorSetOptions options);
  ~ProcessorSet();
  ProcessorSet(const ProcessorSet&) = delete;
  ProcessorSet& operator=(const ProcessorSet&) = delete;

  // Shows the processor shown last time (where its frame was); the others start their port
  // checks behind it.
  void Show();

  int Count() const { return static_cast<int>(entries_.size()); }
  int ShownIndex() const { return shown_; }
  Program& At(int index) const { return *entries_.at(static_cast<std::size_t>(index))->program; }
  core::ISerialPort& PortOf(int index) const { return *entries_.at(static_cast<std::size_t>(index))->port; }
  IDialogs& DialogsOf(int index) const { return *entries_.at(static_cast<std::size_t>(index))->dialogs; }
  // The name the user gave ("" for none), and the one shown: a processor of several without
  // one is "处理器 2" / "Processor 2"; the only one without one has none.
  const QString& Name(int index) const { return entries_.at(static_cast<std::size_t>(index))->name; }
  QString ShownName(int index) const;

  // Shows that processor's frame in place of the one shown, with its size, place and focus.
  void Pick(int index);
  // A new processor, started at once and shown; its index, or -1 when the set is full.
  int Add(const QString& name);
  void Rename(int index, const QString& name);
  // Not the last one. Its session closes; its program goes once control returns to the loop.
  bool Remove(int index);

  // The menu commands, as the items run them (asking first).
  void AskAdd();
  void AskRename(int index);
  void AskRemove(int index);

 private:
  struct Entry {
    int id = 1;  // its settings file's number, kept across runs
    QString name;
    std::unique_ptr<core::ISerialPort> port;
    std::unique_ptr<IDialogs> dialogs;
    std::unique_ptr<Program> program;
    QMenu* menu = nullptr;
  };

  void ReadSet();
  void WriteSet() const;
  Entry& Make(int id, const QString& name, std::vector<std::string> firstPorts, bool first, bool withSettings);
  void StartBehind(Entry& entry);
  std::vector<std::string> HeldBesides(const Entry* entry) const;
  int IndexOf(const Entry* entry) const;
  void BuildMenu(Entry& entry);
  void FillMenu(Entry& entry);
  void Refresh();
  bool English() const;
  std::optional<QString> AskName(const QString& title, const QString& text);

  ProcessorSetOptions options_;
  bool remember_ = true;  // the set comes from, and goes to, setFile
  int shown_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::unique_ptr<Entry>> leaving_;  // removed, gone at the next return to the loop
  QObject anchor_;  // the context of the set's connections and deferred calls
};

}  // namespace ui
