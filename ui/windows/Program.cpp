// Creation of the program's state and windows, in the order each needs the one before.
#include "ui/windows/Program.h"

#include <QAbstractButton>
#include <algorithm>
#include <QComboBox>

#include "core/Catalogue.h"
#include "ui/platform/BackgroundWrite.h"
#include "ui/platform/StartupTrace.h"
#include "ui/widgets/PortComboBox.h"
#include "ui/windows/EditHistory.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SessionPresenter.h"
#include "ui/windows/SystemWindow.h"

namespace ui {

Program::Program(core::ISerialPort& port, IDialogs& dialogs, ProgramOptions options)
    : serialPort(port),
      dialogs(dialogs),
      options(std::move(options)),
      settings(std::make_unique<ProgramSettings>(this->options.settingsFile)),
      presenter(std::make_unique<SessionPresenter>(*this)),
      session(std::make_unique<core::Session>(
          port,
          core::SessionTimers{downloadTimer, uploadTimer, portCheckTimer, presenceTimer, reconnectTimer,
                              this->options.inlineLinkWaits ? static_cast<core::IPauseTimer*>(&inlineLinkPause)
                                                            : &linkPause},
          *presenter, SessionOptionsOf())),
      image(session->WindowImage()),
      link(session->link()),
      params(session->WindowParams()) {
  // The port that reached the processor last time is tried first, at its baud rate, after the
  // ports named on the command line.
  this->dialogs.UseSettings(settings.get());
  const std::string lastPort = settings->Port().toStdString();
  auto& first = this->options.firstPorts;
  if (!lastPort.empty() && std::find(first.begin(), first.end(), lastPort) == first.end())
    first.push_back(lastPort);
  const int lastBaud = settings->Baud();
  if (lastBaud > 0) serialPort.SetBaudRate(lastBaud);

  StartupMark("settings");
  editHistory = std::make_unique<EditHistory>(params);
  // The frame first: its creation sets the program-wide start values held above.
  mainFrame = std::make_unique<MainFrame>(*this);
  linkControl = &session->linkControl();
  inlineLinkPause.SetWait([this](int ms) { this->dialogs.Pause(ms); });
  inlineLinkPause.SetOnTick([this] { session->PauseTick(); });
  linkPause.SetOnTick([this] { session->PauseTick(); });

  StartupMark("frame");
  if (!this->options.buildWorkingWindowsLater) BuildWorkingWindows();

  // The link window.
  linkWindow = new LinkWindow();
  mainFrame->AddChild(linkWindow, false);
  linkControl->ResetPortCheck();
  QObject::connect(linkWindow->checkButton, &QPushButton::clicked, linkWindow, [this] { session->CheckPorts(); });

  downloadTimer.SetOnTick([this] { session->DownloadTick(); });
  uploadTimer.SetOnTick([this] { session->UploadTick(); });
  portCheckTimer.SetOnTick([this] { session->PortCheckTick(); });
  presenceTimer.SetOnTick([this] { session->PresenceProbeTick(); });
  reconnectTimer.SetOnTick([this] { session->ReconnectTick(); });

  // The session hears the port's failures itself; its bytes pass the diagnostics first.
  serialPort.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { OnSerialData(b, n); });
  if (this->options.hotPlug) WatchHotPlug(*this->options.hotPlug);
}

core::SessionOptions Program::SessionOptionsOf() {
  core::SessionOptions session;
  // The presenter's list: the named ports (the remembered one joins them below), the typed
  // ones, the system's, each device once.
  session.portCandidates = [this] { return presenter->PortCandidates(); };
  session.isNamedPort = [this](const std::string& name) { return presenter->IsNamedPort(name); };
  return session;
}

void Program::SetEnglishMode(bool english) {
  english_ = english;
  session->SetEnglish(english);
}

void Program::BuildWorkingWindows() {
  if (parameterWindow) return;
  QMdiSubWindow* active = mainFrame->childArea->activeSubWindow();
  // The parameter window; its creation writes the equaliser defaults into every mode block.
  parameterWindow = new ParameterWindow(params);
  params.SetView(parameterWindow);
  mainFrame->AddChild(parameterWindow, false);
  // "System Reset" wipes every mode of the processor: asked first, and read back as one step.
  parameterWindow->ConfirmSystemReset = [this] {
    const QString question =
        EnglishMode() ? QStringLiteral("System Reset: every mode of every channel returns to the factory settings.\n"
                                     "Reset the processor?")
                    : QStringLiteral("恢复缺省参数：每个通道的每个模式都将恢复为出厂设置。\n要恢复处理器的缺省参数吗？");
    return this->dialogs.AskYesNo(mainFrame.get(), question, QStringLiteral("Information"));
  };
  parameterWindow->OnSystemResetReconnect = [this] {
    editHistory->NoteSystemReset();
    session->Connect();
  };
  parameterWindow->Pause = [this](int ms) { this->dialogs.Pause(ms); };
  QObject::connect(parameterWindow->connectButton, &QAbstractButton::clicked, parameterWindow,
                   [this] { presenter->ConnectToShownPort(); });
  if (auto* ports = qobject_cast<PortComboBox*>(parameterWindow->portBox))
    QObject::connect(ports, &PortComboBox::PortEntered, parameterWindow, [this] { presenter->ConnectToShownPort(); });
  QObject::connect(parameterWindow->disconnectButton, &QAbstractButton::clicked, parameterWindow,
                   [this] { session->Disconnect(); });
  // A pick by the user; the port check selects items itself and calls the handler directly.
  QObject::connect(parameterWindow->portBox, &QComboBox::activated, parameterWindow, [this] {
    session->ChoosePort(parameterWindow->portBox->currentText().toStdString(),
                        parameterWindow->baudBox->currentText().toStdString());
    mainFrame->RefreshStatusBar();
  });
  if (const int lastBaud = settings->Baud(); lastBaud > 0)
    parameterWindow->baudBox->setCurrentText(QString::number(lastBaud));
  // The session reads the lists' texts as they stand, typed ones included.
  session->SetPortText(parameterWindow->portBox->currentText().toStdString());
  session->SetBaudText(parameterWindow->baudBox->currentText().toStdString());
  QObject::connect(parameterWindow->portBox, &QComboBox::currentTextChanged, parameterWindow,
                   [this](const QString& text) { session->SetPortText(text.toStdString()); });
  QObject::connect(parameterWindow->baudBox, &QComboBox::currentTextChanged, parameterWindow,
                   [this](const QString& text) { session->SetBaudText(text.toStdString()); });

  // The system window binds every editor to its address and shows the start image.
  systemWindow = new SystemWindow(*this);
  mainFrame->AddChild(systemWindow, true);
  // The system page's preset buttons run the system window's commands.
  QObject::connect(parameterWindow->loadPresetButton, &QAbstractButton::clicked, systemWindow,
                   [this] { systemWindow->LoadPreset(); });
  QObject::connect(parameterWindow->savePresetButton, &QAbstractButton::clicked, systemWindow,
                   [this] { systemWindow->SavePreset(); });
  parameterWindow->BindControlAddresses();
  // The start image's values nobody received sit inside their controls' ranges.
  core::BringStartImageIntoRange(image);
  params.RefreshView(0);

  editHistory->WatchWindow(*parameterWindow);
  editHistory->Busy = [this] { return downloadTimer.IsActive() || uploadTimer.IsActive(); };
  editHistory->UploadBlocks = [this](const std::string& name, std::vector<int> blocks) {
    linkControl->StartUpload(name, std::move(blocks));
  };
  editHistory->English = [this] { return EnglishMode(); };
  editHistory->Ask = [this](const QString& question) {
    return this->dialogs.AskYesNo(mainFrame.get(), question, QStringLiteral("Information"));
  };
  QObject::connect(editHistory.get(), &EditHistory::Changed, mainFrame.get(), [this] {
    parameterWindow->UpdateRangeMarks();
    mainFrame->RefreshEditCommands();
  });
  mainFrame->RefreshEditCommands();
  if (linkWindow) mainFrame->SettleLateWindows(active);
}

Program::~Program() {
  languageWriter_.reset();  // a choice still being written is written
  serialPort.SetOnReceiveData(nullptr);
  serialPort.SetOnPortFailed(nullptr);
  params.SetView(nullptr);
  downloadTimer.Stop();
  uploadTimer.Stop();
  portCheckTimer.Stop();
  presenceTimer.Stop();
  reconnectTimer.Stop();
  linkPause.Stop();
  mainFrame.reset();  // takes the child windows with it
  editHistory.reset();
  session.reset();  // after the history, which holds its parameters
}

void Program::Show() {
  const QByteArray geometry = settings->FrameGeometry();
  if (!geometry.isEmpty()) mainFrame->restoreGeometry(geometry);
  if (geometry.isEmpty() || settings->FrameMaximized())
    mainFrame->showMaximized();
  else
    mainFrame->show();
}

void Program::ShowBilingualMessage(const QString& chinese, const QString& english, bool inEnglish,
                                   const QString& detail) {
  dialogs.MessageWithDetail(mainFrame.get(), inEnglish ? english : chinese, QStringLiteral("Audio Effect"),
                            MessageKind::Information, detail);
}

QComboBox* Program::PortBox() {
  BuildWorkingWindows();
  return parameterWindow->portBox;
}
QComboBox* Program::BaudBox() {
  BuildWorkingWindows();
  return parameterWindow->baudBox;
}

void Program::OnSerialData(const std::uint8_t* buffer, std::uint16_t length) {
  BuildWorkingWindows();
  systemWindow->ShowDelivery(buffer, length);
  session->Receive(buffer, length);
}

}  // namespace ui
