// The command's steps on the session's events.
#include "Controller.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>

#include "core/CellDiff.h"
#include "core/SafeFile.h"
#include "core/session/ValueText.h"

namespace ctl {

namespace {

// Carries one command through one session. Start begins the port search, and from then on the
// session's observer calls drive the run: a finished download leads through the event loop to
// OnOnline, which branches on the command, while failures arrive through TransferEnded and
// NoticeShown. Results go to output_, and Finish sets done_, closes the session and passes the
// exit code to finished_. Work that must not run inside a session callback is posted with zero
// timers, so an event loop has to be running.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Pads to four hex digits. toUpper also raises the "x", so the prefix is put back last: 0x1ab goes
// from "0x01ab" through "0X01AB" to "0x01AB".
QString Hex(std::uint16_t address) { return QStringLiteral("0x%1").arg(address, 4, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); }

// Resolves against the working directory without needing the file to exist, so it also serves
// files still to be written. On an error the path stays as given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(core::PathFromUtf8(path), ec);
  return ec ? path : core::PathToUtf8(full);
}

}  // namespace

Controller::Controller(Arguments arguments, const Plan& plan, Output& output, std::function<void(int)> finished,
                       QObject* parent)
    : QObject(parent), args_(std::move(arguments)), plan_(plan), output_(output), finished_(std::move(finished)) {
  core::SessionOptions options;
  options.firstPorts = args_.ports;
  // Named ports only when given; otherwise the system's, as the window's search has them.
  if (args_.ports.empty()) options.systemPorts = [] { return ui::AnyPort::PortNames(); };
  options.baudText = args_.baud;
  options.english = true;
  // Made here in the body because it takes the port, the timers and this object as observer, and
  // its options are read from args_ after the move.
  session_ = std::make_unique<core::Session>(
      port_, clock_.Timers(), *this, options);
  clock_.Drive(*session_);
}

// The session goes first, while the port and timers it was given still exist. Left to member
// order, it would be destroyed only after this body, and so after ClosePort.
Controller::~Controller() {
  session_.reset();
  port_.ClosePort();
}

void Controller::Start() { session_->CheckPorts(); }

// The exit code depends on the stage reached: ExitLost while still searching or downloading,
// ExitOk once OnOnline has run. Watch has no end of its own, so stopping it counts as success at
// any stage.
void Controller::Stop() {
  if (done_) return;
  Finish(online_ || args_.command == Command::Watch ? ExitOk : ExitLost);
}

// The first caller's code wins. done_ is set before Close, so an observer call made during the
// closing that leads back to Finish or Fail returns at once. The timer has this object as its
// context, so finished_ is not called once the controller is gone.
void Controller::Finish(int code) {
  if (done_) return;
  done_ = true;
  session_->Close();  // the closing notice, while on-line
  // Once the loop runs again, so that nothing of this call is left half done.
  QTimer::singleShot(0, this, [this, code] { finished_(code); });
}

// done_ is tested before anything is printed: a second failure after the first adds no reason and
// leaves the exit code alone.
void Controller::Fail(int code, const std::string& reason) {
  if (done_) return;
  output_.Failure(code, reason);
  Finish(code);
}

// The table is indexed by the group number, with None filling slot 0, so the music, mic and effect
// groups must keep the numbers 1 to 3 in that order. A group outside that range gives an empty
// text.
std::string Controller::ModeText(int group) const {
  const core::ModeTable tables[] = {core::ModeTable::None, core::ModeTable::Music, core::ModeTable::Mic,
                                    core::ModeTable::Effect};
  if (group < core::MusicGroup || group > core::EffectGroup) return "";
  return core::ModeName(tables[group], session_->CurrentMode()[static_cast<std::size_t>(group)]);
}

QJsonObject Controller::Described(const core::ParamDef& def) const {
  const std::int32_t v = session_->Value(def.address);
  QJsonObject o{{"name", Q(core::QualifiedName(def))},
                {"address", Hex(def.address)},
                {"group", Q(core::GroupWord(def.group()))},
                {"value", Q(core::ShownValue(def, v))},
                {"stored", v}};
  const std::string mode = ModeText(def.group());
  // The key is present for every parameter; a group without modes gets JSON null instead of an
  // empty string.
  o.insert("mode", mode.empty() ? QJsonValue() : QJsonValue(Q(mode)));
  return o;
}

// --- the session's events ------------------------------------------------------------------

void Controller::StatusEntered(core::LinkActivity activity, int blocks, int total) {
  if (args_.command != Command::Watch || done_) return;
  // A block moves the transfer on from the receive handler and again from the next tick.
  const std::string text = core::LinkActivityText(activity, blocks, true, total);
  // Compared with the last printed text only, so the statuses A, A, B, A print as A, B, A.
  if (text == lastStatus_) return;
  lastStatus_ = text;
  output_.Result({{"event", "status"}, {"status", Q(text)}}, text + "\n");
}

// Some failures reach the run only this way: when a save or an export fails, OnOnline just returns
// and relies on the notice to call Fail.
void Controller::NoticeShown(const core::Notice& notice) {
  if (args_.verbose) output_.Note(notice.text);
  switch (notice.subject) {
    case core::NoticeSubject::Link:
      // Kept but not acted on: TransferEnded ends the run and prefers this text to its general
      // one. Other kinds of link notice do not overwrite it.
      if (notice.kind == core::NoticeKind::Error) lastLinkError_ = notice.text;
      break;
    case core::NoticeSubject::PresetRefused:
      // The reader's finding too: no one can ask for it later here.
      Fail(ExitRefusedFile, notice.detail.empty() ? notice.text : notice.text + "\n" + notice.detail);
      break;
    case core::NoticeSubject::PresetNotSaved:
    case core::NoticeSubject::EqNotExported:
      Fail(ExitRefusedFile, notice.text);
      break;
    case core::NoticeSubject::NothingChanged:
      output_.Result({{"port", Q(port_.CommName())}, {"changed", false}, {"note", Q(notice.text)}}, notice.text + "\n");
      // With nothing to upload, no UploadDone would come to end a push, so it ends here. Copy and
      // eq-import are still ended by ReportChange, which prints nothing once changeText_ is empty.
      if (args_.command == Command::Push) Finish(ExitOk);
      changeText_.clear();  // said already
      break;
    default: break;
  }
}

void Controller::QuestionAsked(const core::Question& question) {
  // Naming the file on the command line was the confirmation; nothing was edited off-line.
  // An equaliser import asks only when values were kept or lines left out: --yes was given, or
  // the run had ended before the port was opened.
  const bool yes = question.kind == core::QuestionKind::LoadPreset || (question.kind == core::QuestionKind::ImportEq && args_.yes);
  // Only the id is captured, because the reference to the question may not outlive this call. The
  // answer is posted so that it does not re-enter the session while it is still asking. Kinds not
  // named above are answered no.
  const int id = question.id;
  QTimer::singleShot(0, this, [this, id, yes] { session_->Answer(id, yes); });
}

void Controller::TransferEnded(const core::TransferResult& result) {
  if (done_) return;
  // The link's own message says more than the outcome's general text. OnOnline clears it, so an
  // error from the port search cannot be given as the reason for a later failure.
  const std::string reason = lastLinkError_.empty() ? core::TransferResultText(result, true) : lastLinkError_;
  switch (result.outcome) {
    case core::TransferOutcome::NoDevice: {
      // Refused everywhere it was tried: that is the user's permission, not a missing device.
      const auto& attempts = session_->PortAttempts();
      // Starts false for an empty list, so having no port to try is ExitNoDevice. Two ports both
      // denied give ExitPermission; one denied and one failing otherwise give ExitNoDevice.
      bool allRefused = !attempts.empty();
      for (const core::PortAttempt& a : attempts) allRefused = allRefused && a.failure == core::OpenFailure::PermissionDenied;
      // A port the search left out of its list (it does not exist) is named too.
      std::string why = reason;
      // The newline and the colon are part of the search, so a line for COM10 does not pass for
      // one for COM1. Searching the growing text also keeps a port tried twice to one line.
      for (const core::PortAttempt& a : attempts)
        if (a.failure != core::OpenFailure::None && why.find("\n" + a.port + ": ") == std::string::npos)
          why += "\n" + a.port + ": " + core::PortProblemText(core::ProblemOf(a.failure), true);
      return Fail(allRefused ? ExitPermission : ExitNoDevice, why);
    }
    case core::TransferOutcome::DownloadFailed:
    case core::TransferOutcome::UploadTimedOut: return Fail(ExitTimedOut, reason);
    case core::TransferOutcome::PortLost:
    case core::TransferOutcome::Silent: online_ = false; return Fail(ExitLost, reason);
    case core::TransferOutcome::UploadDone:
      if (args_.command == Command::Push) {
        const std::string file = Absolute(args_.operands.front());
        output_.Result({{"port", Q(result.port)}, {"file", Q(file)}, {"blocks", result.blocks}},
              file + ": " + std::to_string(result.blocks) + " blocks written to " + result.port + "\n");
        Finish(ExitOk);
      }
      // AfterChange sets this when a copy or an import started an upload, and leaves the ending to
      // this outcome. Without the flag, a finished upload ends nothing but a push.
      if (waitingForUpload_) {
        waitingForUpload_ = false;
        ReportChange();
      }
      return;
    default: return;
  }
}

void Controller::DownloadFinished() {
  // After the download's own events: the command's steps start once this call has returned.
  QTimer::singleShot(0, this, [this] { OnOnline(); });
}

void Controller::OnOnline() {
  // Stop may have ended the run between the posting of this call and now.
  if (done_) return;
  online_ = true;
  lastLinkError_.clear();
  const std::string port = port_.CommName();
  switch (args_.command) {
    case Command::Pull: {
      const core::PresetSaveOutcome saved = session_->SavePreset(Absolute(args_.operands.front()));
      if (!saved.ok) return;  // told by the notice
      output_.Result({{"port", Q(port)}, {"file", Q(saved.path)}, {"blocks", core::BlockTotal}},
            saved.path + ": " + std::to_string(core::BlockTotal) + " blocks read from " + port + "\n");
      return Finish(ExitOk);
    }
    case Command::Push:
      // The run ends elsewhere: in TransferEnded when the upload is done or fails, or in
      // NoticeShown when the file is refused or changes nothing.
      session_->LoadPreset(Absolute(args_.operands.front()));  // asks, is answered, uploads
      return;
    case Command::Get:
    case Command::Set: {
      QJsonArray values;
      std::string text;
      const auto report = [&](const core::ParamDef& def) {
        values.append(Described(def));
        text += core::QualifiedName(def) + "=" + core::ShownValue(def, session_->Value(def.address)) + "\n";
      };
      if (args_.command == Command::Get) {
        for (const core::ParamDef* def : plan_.names) report(*def);
      } else {
        // All edits are made before any is read back. If one parameter is named twice, both lines
        // therefore show the value it holds at the end.
        for (const Plan::Edit& e : plan_.edits) session_->SetParam(e.def->address, e.value);
        for (const Plan::Edit& e : plan_.edits) report(*e.def);  // as stored: a volume keeps to its limit
      }
      output_.Result({{"port", Q(port)}, {args_.command == Command::Get ? "values" : "set", values}}, text);
      return Finish(ExitOk);
    }
    case Command::Diff: return RunDiff();
    case Command::Copy:
      // Set before CopyMode, because a NothingChanged notice raised during the call clears it; set
      // afterwards, the text would claim a change that was not made. The import below keeps the
      // same order.
      changeText_ = core::ModePartName(plan_.from, true) + " copied onto " + core::ModePartName(plan_.to, true);
      session_->CopyMode(plan_.from, plan_.to);
      return AfterChange();
    case Command::EqImport: {
      const std::string name = core::PathToUtf8(core::PathFromUtf8(args_.operands[0]).filename());
      changeText_ = "filters of " + name + " read into " + core::ModePartName(plan_.to, true);
      // Uses the text read while the plan was made, so the file is not opened again. The name
      // serves only for messages.
      session_->ImportEq(plan_.filterText, plan_.to.group, plan_.to.mode, name);
      return AfterChange();
    }
    case Command::EqExport: {
      const std::string file = Absolute(args_.operands[1]);
      if (!session_->ExportEq(plan_.to.group, plan_.to.mode, file)) return;  // told by the notice
      output_.Result({{"port", Q(port)}, {"file", Q(file)}, {"mode", Q(core::ModePartName(plan_.to, true))}},
            core::ModePartName(plan_.to, true) + " written to " + file + "\n");
      return Finish(ExitOk);
    }
    case Command::Report: return RunReport();
    case Command::Watch:
      output_.Result({{"event", "online"}, {"port", Q(port)}}, "on-line on " + port + "\n");
      return;
    case Command::None: return Finish(ExitUsage);
  }
}

// Relies on the order of posting: a question asked during ImportEq has its answer posted before
// this timer, so the session is answered first and Busy() then tells the state after the change.
void Controller::AfterChange() {
  // The question of an import is answered on the next turn of the loop; the change is made then.
  QTimer::singleShot(0, this, [this] {
    if (done_) return;
    // A change that needs no upload is reported at once. Otherwise the report waits, and an upload
    // that fails ends in Fail without "changed" being printed.
    if (session_->Busy()) {
      waitingForUpload_ = true;  // TransferEnded finishes
      return;
    }
    ReportChange();
  });
}

void Controller::ReportChange() {
  if (!changeText_.empty())
    output_.Result({{"port", Q(port_.CommName())}, {"changed", true}, {"note", Q(changeText_)}}, changeText_ + "\n");
  Finish(ExitOk);
}

void Controller::RunReport() {
  // The PDF needs QtGui, which this tool does not load: ds521-report makes it from a preset
  // of the settings just read.
  QTemporaryDir temporary;
  const std::string preset = temporary.filePath(QStringLiteral("settings.dat")).toStdString();
  // The preset lies in a directory that is removed when this method returns, which is why the tool
  // is waited for here and not followed by signals.
  if (!temporary.isValid() || !core::SavePresetFile(core::PathFromUtf8(preset), session_->image()).ok)
    return Fail(ExitRefusedFile, "cannot write the settings for the report");
  const std::string file = Absolute(args_.operands.front());
  QProcess tool;
  // The tool's own error messages pass through to standard error. Its standard output is not
  // forwarded, so it cannot mix with the JSON result.
  tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  tool.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ds521-report")),
             {QStringLiteral("--english"), Q(preset), Q(file)});
  // waitForFinished is also false when the tool cannot be started or runs longer than 120000 ms,
  // two minutes; a tool still running is then killed with the QProcess. exitCode means something
  // only after a normal exit, hence the order of the tests.
  if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return Fail(ExitRefusedFile, "ds521-report could not write " + file);
  output_.Result({{"port", Q(port_.CommName())}, {"file", Q(file)}}, file + ": report of the settings of " + port_.CommName() + "\n");
  Finish(ExitOk);
}

void Controller::RunDiff() {
  // Starts as a copy of the processor's settings with the file's lines laid over it, so a cell the
  // file does not set compares equal and is not listed.
  core::ParamImage file = session_->image();
  core::ApplyPresetLines(plan_.file.lines, file);  // checked before the port was opened
  const core::CellDiff diff = core::CellDiff::Between(session_->image(), file);
  QJsonArray differences;
  std::string text;
  for (const core::CellChange& c : diff.changes()) {
    const core::CellPlace at = core::PlaceOf(c.cell);
    // Group in the high byte, offset in the low: group 2, offset 26 gives 538, shown as 0x021A.
    // The mode is not part of the address, so the same address can be listed once for each mode.
    const auto address = static_cast<std::uint16_t>(at.group * 256 + at.offset);
    // Null for a cell the catalogue does not name; it is then listed by its address and its raw
    // numbers.
    const core::ParamDef* def = core::FindParam(address);
    const std::string name = def ? core::QualifiedName(*def) : Hex(address).toStdString();
    const std::string device = def ? core::ShownValue(*def, c.before) : std::to_string(c.before);
    const std::string saved = def ? core::ShownValue(*def, c.after) : std::to_string(c.after);
    std::string mode;
    // The system group has no mode table and keeps an empty mode. For the others the name comes
    // from the cell's own mode, not from the mode now selected as in ModeText.
    if (at.group != core::SystemGroup) {
      const core::ModeTable tables[] = {core::ModeTable::None, core::ModeTable::Music, core::ModeTable::Mic,
                                        core::ModeTable::Effect};
      mode = core::ModeName(tables[at.group], at.mode);
    }
    differences.append(QJsonObject{{"name", Q(name)},
                                   {"address", Hex(address)},
                                   {"group", Q(core::GroupWord(at.group))},
                                   {"mode", mode.empty() ? QJsonValue() : QJsonValue(Q(mode))},
                                   {"processor", Q(device)},
                                   {"file", Q(saved)},
                                   {"processorStored", c.before},
                                   {"fileStored", c.after}});
    text += name + (mode.empty() ? "" : " [" + mode + "]") + ": processor " + device + ", file " + saved + "\n";
  }
  output_.Result({{"port", Q(port_.CommName())}, {"file", Q(Absolute(args_.operands.front()))}, {"differences", differences}},
        text);
  // A difference is a result, not a failure: no reason is printed, and only the exit code tells it
  // apart. With no differences the text is empty and the JSON array has no entries.
  Finish(diff.empty() ? ExitOk : ExitDifferent);
}

}  // namespace ctl
