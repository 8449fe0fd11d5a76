// Starting the demo processor, and its questions and messages about its state file.
#include "app/DemoProcessor.h"

#include <QMetaObject>

#include "core/Bilingual.h"
#include "sim/Factory.h"
#include "sim/StateFile.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/Program.h"

namespace app {

namespace {
const core::Bilingual<QString> UnreadableState{
    QStringLiteral("无法读取演示处理器保存的设置：\n%1\n\n它将以出厂设置启动。从现在起用它的设置替换这个文件吗？"
                   "（选“否”则保留该文件不变，本次运行的设置不会被记住。）"),
    QStringLiteral("The demo processor's remembered settings cannot be read:\n%1\n\n"
                   "It starts with the factory settings. Replace that file with its settings from now "
                   "on? (No keeps the file as it is; the settings of this run are then not remembered.)")};
const core::Bilingual<QString> UnwritableState{
    QStringLiteral("演示处理器无法保存它的设置：\n%1\n\n现在所做的修改只保留到程序结束。"),
    QStringLiteral("The demo processor cannot store its settings:\n%1\n\n"
                   "What you change now lasts only until the program ends.")};
}  // namespace

std::string DemoProcessor::Start(const QString& stateFile) {
  stateFile_ = stateFile;
  // memory starts as a copy of the factory settings, so with an empty path, where nothing is
  // loaded, the processor still starts with a complete image.
  const core::ParamImage factory = sim::FactorySettings();
  core::ParamImage memory = factory;
  sim::ServeOptions options;
  options.statePath = stateFile.toStdString();
  // Having no folder counts as a write failure, not a read error: Attach then asks no question
  // about replacing a file, and served_ is not told to hold one.
  if (options.statePath.empty()) pendingError_ = "there is no configuration folder to keep them in";
  else readError_ = sim::LoadStateFile(options.statePath, memory);
  // Drops whatever a failed load may already have put into memory, so that the start is never a
  // mix of stored and factory values.
  if (!readError_.empty()) memory = factory;
  // On the serving thread; told on the window thread.
  options.onStateFileError = [this](const std::string& error) {
    // error is captured by value because the queued call runs after this callback has returned.
    // Since TellWriteFailure thus runs on context_'s thread, pendingError_ and program_ need no
    // lock.
    QMetaObject::invokeMethod(&context_, [this, error] { TellWriteFailure(error); }, Qt::QueuedConnection);
  };
  // The hold is passed with the start, so the unreadable file is already protected when serving
  // begins, long before Attach can ask about it.
  return served_.Start(memory, factory, options, /*holdStateFile=*/!readError_.empty());
}

void DemoProcessor::Attach(ui::Program& program) {
  // Must come before the TellWriteFailure call below, which would otherwise put the message back
  // into pendingError_.
  program_ = &program;
  if (!readError_.empty()) {
    const QString why = QString::fromStdString(readError_);
    const QString question = UnreadableState.In(program.EnglishMode()).arg(why);
    if (program.dialogs().AskYesNo(program.mainFrame(), question, QStringLiteral("Information")))
      served_.ReleaseStateFile();
  }
  // The exchange empties pendingError_ as it hands the text over, so a second Attach would not
  // repeat it.
  if (!pendingError_.empty()) TellWriteFailure(std::exchange(pendingError_, {}));
}

void DemoProcessor::TellWriteFailure(const std::string& error) {
  // Before Attach there is no window to show a message on. Only the latest failure is kept; an
  // earlier one is overwritten.
  if (!program_) {
    pendingError_ = error;
    return;
  }
  const QString why = QString::fromStdString(error);
  const QString text = UnwritableState.In(program_->EnglishMode()).arg(why);
  // Without waiting for the user: it may come in the middle of a slider drag.
  program_->dialogs().Notify(program_->mainFrame(), text, QStringLiteral("Information"));
}

}  // namespace app
