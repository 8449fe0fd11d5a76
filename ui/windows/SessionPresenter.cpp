// The session's events in the windows.
#include "ui/windows/SessionPresenter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/Bilingual.h"
#include "core/session/Session.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/widgets/PortComboBox.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"
#ifdef AEC_HAVE_WEB_PANEL
#include "ui/windows/RemotePanel.h"
#endif
#include "ui/windows/SystemWindow.h"

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The device a port name stands for, so that one port is listed and tried once however it is
// named: "ttyUSB0", "/dev/ttyUSB0" and a /dev/serial/by-id link to it; "com3" and "COM3" on
// Windows. A bare name is a device in /dev, as for the serial component.
std::string PortKey(const std::string& name) {
#ifdef Q_OS_WIN
  std::string key = name;
  if (key.rfind("\\\\.\\", 0) == 0) key.erase(0, 4);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
#else
  const bool path = name.starts_with('/') || name.starts_with("./") || name.starts_with("../");
  const std::filesystem::path device = path ? name : "/dev/" + name;
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(device, ec);
  return ec ? device.lexically_normal().string() : resolved.string();
#endif
}

bool SamePort(const std::string& a, const std::string& b) { return a == b || PortKey(a) == PortKey(b); }

}  // namespace

SessionPresenter::SessionPresenter(Program& program) : program_(program) {}

void SessionPresenter::NoticeShown(const core::Notice& notice) {
  MainFrame* frame = program_.mainFrame();
  if (notice.kind == core::NoticeKind::Note) {
    // Never blocks: a port check may be running and goes on at its next tick.
    program_.dialogs().Notify(frame, Q(notice.text), Q(notice.title));
    return;
  }
  QWidget* parent = notice.owner == core::MessageOwner::LinkWindow ? static_cast<QWidget*>(program_.linkWindow()) : frame;
  const MessageKind kind = notice.kind == core::NoticeKind::Error ? MessageKind::Error : MessageKind::Information;
  if (notice.detail.empty()) program_.dialogs().Message(parent, Q(notice.text), Q(notice.title), kind);
  else  // behind "Show Details"
    program_.dialogs().MessageWithDetail(parent, Q(notice.text), Q(notice.title), kind, Q(notice.detail));
}

void SessionPresenter::CaptionChanged(const std::string& status) {
  captionStatus_ = status;
  program_.mainFrame()->setWindowTitle(program_.CaptionTitle() + Q(status));
}

void SessionPresenter::StatusEntered(core::LinkActivity activity, int blocks, int total) {
  activity_ = activity;
  activityBlocks_ = blocks;
  activityTotal_ = total;
  program_.mainFrame()->RefreshStatusBar();
}

void SessionPresenter::TransferEnded(const core::TransferResult& result) {
  lastResult_ = result;
  program_.NoteTransferResult(result);
  // The port and rate that reached the processor are the ones to try first next time.
  const auto& transient = program_.options().transientPorts;
  if (result.outcome == core::TransferOutcome::DownloadDone &&
      std::find(transient.begin(), transient.end(), result.port) == transient.end())
    program_.settings()->SetLink(Q(result.port), program_.session()->BaudRate());
  program_.mainFrame()->RefreshStatusBar();
}

void SessionPresenter::QuestionAsked(const core::Question& question) {
  // The window asks only what it started itself; a page's import is asked on the page.
  if (question.kind == core::QuestionKind::LoadPreset && loadingPreset_) {
    const bool yes = program_.dialogs().AskYesNo(program_.mainFrame(), Q(question.text), Q(question.title));
    program_.session()->Answer(question.id, yes);
    return;
  }
  if (question.kind != core::QuestionKind::SendOfflineEdits) return;
#ifdef AEC_HAVE_WEB_PANEL
  // A download a page's Connect started is asked about on that page.
  if (RemotePanel* panel = program_.remotePanelIfMade(); panel && panel->PageAsks()) return;
#endif
  const bool yes = program_.dialogs().AskYesNo(program_.mainFrame(), Q(question.text), Q(question.title));
  program_.session()->Answer(question.id, yes);
}

void SessionPresenter::HistoryChanged() {
  ParameterWindow* window = program_.parameterWindow();
  if (!window) return;  // the edit commands are refreshed once the working windows are built
  window->UpdateRangeMarks();
  program_.mainFrame()->RefreshEditCommands();
}

void SessionPresenter::WatchGestures(ParameterWindow& window) {
  core::Session& session = *program_.session();
  for (TrackBar* slider : window.findChildren<TrackBar*>()) {
    QObject::connect(slider, &QSlider::sliderPressed, &window, [&session] { session.BeginGesture(); });
    QObject::connect(slider, &QSlider::sliderReleased, &window, [&session] { session.EndGesture(); });
  }
  for (Stepper* stepper : window.findChildren<Stepper*>()) {
    QObject::connect(stepper, &Stepper::mouseDown, &window, [&session] { session.BeginGesture(); });
    QObject::connect(stepper, &Stepper::mouseUp, &window, [&session] { session.EndGesture(); });
  }
  // Connected after the window's own handlers, so the release ends the step after the drag's
  // last sends.
  QObject::connect(window.Chart(), &ChartWidget::SeriesClicked, &window,
                   [&session](ChartSeries*, int, Qt::MouseButton button) {
                     if (button == Qt::LeftButton) session.BeginGesture();
                   });
  QObject::connect(window.Chart(), &ChartWidget::MouseReleased, &window, [&session](Qt::MouseButton button, QPointF) {
    if (button == Qt::LeftButton) session.EndGesture();
  });
  QObject::connect(window.EqResetButton(), &QAbstractButton::clicked, &window, [&session] {
    session.NameStep({"EQ Reset", "EQ 复位"});
    session.CloseStep();
  });
}

void SessionPresenter::ValueShown(std::uint16_t address, std::int32_t value) {
  if (ParameterWindow* window = program_.parameterWindow()) window->ShowParam(address, value);
}

void SessionPresenter::ValueStored(std::uint16_t address, std::int32_t value) {
  // The control the user moved shows its value already; anything else (a page's edit, a volume
  // pulled down by its limit) is shown as a refresh shows a value: the control moves, and its
  // handler sends nothing again.
  ParameterWindow* window = program_.parameterWindow();
  if (!window || window->Edits().Storing(address)) return;
  window->Edits().ShowAsRefresh([&] { window->ShowParam(address, value); });
}

void SessionPresenter::BypassesShown() {
  if (ParameterWindow* window = program_.parameterWindow()) window->ShowBypassBoxes();
}

void SessionPresenter::CurvesChanged(bool /*refreshing*/) {
  // The window knows itself whether a refresh runs, and draws once after it.
  if (ParameterWindow* window = program_.parameterWindow()) window->UpdateEqCurves();
}

void SessionPresenter::WindowWanted(core::ChildWindow window, bool shown) {
  if (shown)
    program_.mainFrame()->ShowWindow(window);
  else
    program_.mainFrame()->HideWindow(window);
}

void SessionPresenter::ProgressText(const std::string& text) {
  program_.linkWindow()->progressLabel->setText(Q(text));
  program_.mainFrame()->RefreshStatusBar();  // the port check moves from port to port
}

void SessionPresenter::Progress(int percent) { program_.linkWindow()->progressBar->setValue(percent); }

void SessionPresenter::PortsListed(const std::vector<std::string>& names) {
  if (!program_.parameterWindow()) {
    keptPorts_ = KeptPortList{names, {}, {}};
    return;
  }
  QComboBox* box = program_.PortBox();
  box->clear();
  for (const auto& n : names) box->addItem(Q(n));
}

void SessionPresenter::PortSelected(const std::string& name) {
  if (!program_.parameterWindow() && keptPorts_) {
    keptPorts_->selected = name;
    return;
  }
  QComboBox* box = program_.PortBox();
  if (const int index = box->findText(Q(name), Qt::MatchExactly); index >= 0) box->setCurrentIndex(index);
}

std::vector<std::string> SessionPresenter::PortCandidates() const {
  std::vector<std::string> names;
  const auto add = [&names](const std::string& n) {
    if (n.empty()) return;
    if (std::none_of(names.begin(), names.end(), [&](const std::string& known) { return SamePort(known, n); }))
      names.push_back(n);
  };
  for (const auto& n : program_.options().firstPorts) add(n);
  for (const auto& n : typedPorts_) add(n);
  if (program_.options().systemPorts) {
    for (const auto& n : program_.options().systemPorts()) add(n);
  }
  // Another processor's port is not this one's to try.
  if (program_.options().portsHeldElsewhere) {
    const std::vector<std::string> held = program_.options().portsHeldElsewhere();
    std::erase_if(names, [&held](const std::string& n) {
      return std::any_of(held.begin(), held.end(), [&n](const std::string& h) { return SamePort(h, n); });
    });
  }
  return names;
}

bool SessionPresenter::IsNamedPort(const std::string& name) const {
  const auto named = [&](const std::vector<std::string>& list) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return SamePort(n, name); });
  };
  return named(program_.options().firstPorts) || named(typedPorts_);
}

void SessionPresenter::PortProblemShown(const std::string& port, core::PortProblem problem) {
  if (!program_.parameterWindow() && keptPorts_) {
    keptPorts_->problems.emplace_back(port, problem);
    return;
  }
  auto* box = qobject_cast<PortComboBox*>(program_.PortBox());
  if (!box) return;
  for (int i = 0; i < box->count(); ++i) {
    if (!SamePort(box->itemText(i).toStdString(), port)) continue;
    box->SetProblem(i, Q(core::PortProblemText(problem, false)), Q(core::PortProblemText(problem, true)));
    return;
  }
}

void SessionPresenter::ShowKeptPortList() {
  if (!keptPorts_) return;
  const KeptPortList kept = std::move(*keptPorts_);
  keptPorts_.reset();
  PortsListed(kept.names);
  if (!kept.selected.empty()) PortSelected(kept.selected);
  for (const auto& [port, problem] : kept.problems) PortProblemShown(port, problem);
}

void SessionPresenter::ConnectToShownPort() {
  QComboBox* box = program_.PortBox();
  const std::string name = box->currentText().trimmed().toStdString();
  if (!name.empty()) {
    if (!IsNamedPort(name)) typedPorts_.push_back(name);
    int index = -1;
    for (int i = 0; i < box->count() && index < 0; ++i)
      if (SamePort(box->itemText(i).toStdString(), name)) index = i;
    if (index < 0) {
      box->addItem(Q(name));
      index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    if (auto* ports = qobject_cast<PortComboBox*>(box)) ports->SetProblem(index, {}, {});  // told again if it fails
  }
  program_.LocalLinkAction();
  program_.session()->Connect();
  program_.mainFrame()->RefreshStatusBar();
}

namespace {
const QString PresetFilter = QStringLiteral("*.dat (*.dat)");
const core::Bilingual<QString> PresetGone{QStringLiteral("预设文件已不存在：\n%1"),
                                          QStringLiteral("The preset is no longer there:\n%1")};
}  // namespace

bool SessionPresenter::LoadPreset(QWidget* owner) {
  const QString path = program_.dialogs().OpenFileName(owner, PresetFilter);
  return !path.isEmpty() && LoadPresetFile(path);
}

bool SessionPresenter::LoadPresetFile(const QString& path) {
  if (!QFileInfo::exists(path)) {
    // A file of the recent list that has gone: said, and taken off the list.
    program_.dialogs().Message(program_.mainFrame(), PresetGone.In(program_.EnglishMode()).arg(path),
                               QStringLiteral("information"), MessageKind::Information);
    program_.settings()->ForgetPreset(QFileInfo(path).absoluteFilePath());
    return false;
  }
  loadingPreset_ = true;
  presetStored_ = false;
  program_.session()->LoadPreset(path.toUtf8().toStdString());
  loadingPreset_ = false;
  return presetStored_;
}

void SessionPresenter::PresetLoaded(const std::string& path, bool changed) {
  presetStored_ = changed;
  program_.settings()->RememberPreset(QFileInfo(Q(path)).absoluteFilePath());
}

void SessionPresenter::SavePreset(QWidget* owner) {
  core::Session& session = *program_.session();
  // The image when asked, not after the dialog: a transfer may go on meanwhile.
  const core::ParamImage asked = session.image();
  if (SystemWindow* system = program_.systemWindow()) {
    QStringList lines;
    for (const std::string& line : core::BuildPresetLines(asked)) lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    system->presetLines->setPlainText(lines.join(QLatin1Char('\n')));
  }
  const QString chosen = program_.dialogs().SaveFileName(owner, PresetFilter);
  if (chosen.isEmpty()) return;
  // The session's writer, not QSaveFile: QSaveFile replaces a read-only file when run as root,
  // drops the owner and splits hard links; the tool and the program save the same way.
  const core::PresetSaveOutcome saved = session.SavePreset(chosen.toUtf8().toStdString(), asked);
  if (saved.ok)
    program_.settings()->RememberPreset(QFileInfo(QString::fromUtf8(saved.path.data(), static_cast<qsizetype>(saved.path.size()))).absoluteFilePath());
}

}  // namespace ui
