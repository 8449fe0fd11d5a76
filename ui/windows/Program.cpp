// Creation of the program's state and windows, in the order each needs the one before.
#include "ui/windows/Program.h"
#ifdef AEC_HAVE_WEB_PANEL
#include "ui/windows/RemotePanel.h"
#endif

#include <QAbstractButton>
#include <algorithm>
#include <future>
#include <memory>
#include <QComboBox>
#include <QTimer>

#include "core/Bilingual.h"
#include "core/Catalogue.h"
#include "ui/platform/BackgroundWrite.h"
#include "ui/platform/StartupTrace.h"
#include "ui/widgets/PortComboBox.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SessionPresenter.h"
#include "ui/windows/SystemWindow.h"

namespace ui {

namespace {
const core::Bilingual<QString> SystemResetQuestion{
    QStringLiteral("恢复缺省参数：每个通道的每个模式都将恢复为出厂设置。\n要恢复处理器的缺省参数吗？"),
    QStringLiteral("System Reset: every mode of every channel returns to the factory settings.\nReset the processor?")};
}  // namespace

Program::Program(core::ISerialPort& port, IDialogs& dialogs, ProgramOptions options)
    : serialPort_(port),
      dialogs_(dialogs),
      options_(std::move(options)),
      settings_(std::make_unique<ProgramSettings>(options_.settingsFile)),
      presenter_(std::make_unique<SessionPresenter>(*this)),
      session_(std::make_unique<core::Session>(
          port,
          core::SessionTimers{downloadTimer_, uploadTimer_, portCheckTimer_, presenceTimer_, reconnectTimer_,
                              options_.inlineLinkWaits ? static_cast<core::IPauseTimer*>(&inlineLinkPause_)
                                                       : &linkPause_},
          *presenter_, SessionOptionsOf())),
      image_(session_->WindowParams().image()),
      link_(session_->link()),
      params_(session_->WindowParams()) {
  // The system's port list takes a while to read (udev, some 15 ms): it is read on a thread of
  // its own from here on, so that the first port check has it when it starts. Later checks
  // read it anew.
  if (options_.systemPorts) {
    auto read = options_.systemPorts;
    auto early = std::make_shared<std::future<std::vector<std::string>>>(std::async(std::launch::async, read));
    options_.systemPorts = [read, early]() mutable {
      if (!early) return read();
      std::vector<std::string> names = early->get();
      early.reset();
      return names;
    };
  }
  // The port that reached the processor last time is tried first, at its baud rate, after the
  // ports named on the command line.
  dialogs_.UseSettings(settings_.get());
  const std::string lastPort = settings_->Port().toStdString();
  auto& first = options_.firstPorts;
  if (!lastPort.empty() && std::find(first.begin(), first.end(), lastPort) == first.end())
    first.push_back(lastPort);
  const int lastBaud = settings_->Baud();
  if (lastBaud > 0) {
    serialPort_.SetBaudRate(lastBaud);
    session_->SetBaudText(std::to_string(lastBaud));  // what the baud list will show
  }

  StartupMark("settings");
  // The frame first: its creation sets the program-wide start values held above.
  mainFrame_ = std::make_unique<MainFrame>(*this);
  // A step the window's handlers open ends when control returns to the event loop (or at the
  // next undo): all the stores of one action, however they came, are one step.
  session_->SetStepCloser([this] {
    QTimer::singleShot(0, mainFrame_.get(), [this] {
      if (!session_->history().InGesture()) session_->CloseStep();
    });
  });
  inlineLinkPause_.SetWait([this](int ms) { dialogs_.Pause(ms); });
  inlineLinkPause_.SetOnTick([this] { session_->PauseTick(); });
  linkPause_.SetOnTick([this] { session_->PauseTick(); });

  StartupMark("frame");
  if (!options_.buildWorkingWindowsLater) BuildWorkingWindows();

  // The link window.
  linkWindow_ = new LinkWindow();
  mainFrame_->AddChild(linkWindow_, false);
  session_->linkControl().ResetPortCheck();
  QObject::connect(linkWindow_->checkButton, &QPushButton::clicked, linkWindow_, [this] {
    LocalLinkAction();
    session_->CheckPorts();
  });

  downloadTimer_.SetOnTick([this] { session_->DownloadTick(); });
  uploadTimer_.SetOnTick([this] { session_->UploadTick(); });
  portCheckTimer_.SetOnTick([this] { session_->PortCheckTick(); });
  presenceTimer_.SetOnTick([this] { session_->PresenceProbeTick(); });
  reconnectTimer_.SetOnTick([this] { session_->ReconnectTick(); });

  // The session hears the port's failures itself; its bytes pass the diagnostics first.
  serialPort_.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { OnSerialData(b, n); });
  if (options_.hotPlug) WatchHotPlug(*options_.hotPlug);
}

core::SessionOptions Program::SessionOptionsOf() {
  core::SessionOptions chosen;
  // The presenter's list: the named ports (the remembered one joins them below), the typed
  // ones, the system's, each device once.
  chosen.portCandidates = [this] { return presenter_->PortCandidates(); };
  chosen.isNamedPort = [this](const std::string& name) { return presenter_->IsNamedPort(name); };
  return chosen;
}

void Program::SetEnglishMode(bool english) {
  english_ = english;
  session_->SetEnglish(english);
}

void Program::SetProcessorName(const QString& name) {
  if (name == processorName_) return;
  processorName_ = name;
  mainFrame_->setWindowTitle(CaptionTitle() + QString::fromStdString(presenter_->CaptionStatus()));
  mainFrame_->RefreshStatusBar();
}

QString Program::CaptionTitle() const {
  return processorName_.isEmpty() ? appTitle_ : processorName_ + QStringLiteral(" - ") + appTitle_;
}

void Program::BuildWorkingWindows() {
  if (parameterWindow_) return;
  QMdiSubWindow* active = mainFrame_->childArea->activeSubWindow();
  // The parameter window. Its creation writes the equaliser defaults into every mode block, as
  // the session did at its own: what came since (a file loaded from the menu) is kept.
  const core::ParamImage kept = image_;
  parameterWindow_ = new ParameterWindow(params_);
  image_ = kept;
  // Its edits are the session's, recorded and heard like a page's.
  parameterWindow_->EditThrough(*session_);
  presenter_->ShowKeptPortList();  // of a port check that started before
  // The session's values reach it through the presenter, as they reach every observer; its
  // mode selectors select the modes.
  session_->ShowValuesToObservers();
  session_->SetViewSelectsModes(true);
  mainFrame_->AddChild(parameterWindow_, false);
  // "System Reset" wipes every mode of the processor: asked first, and read back as one step
  // once the session's reconnect timer has given the processor its second.
  parameterWindow_->SetHooks({.systemResetStarted = [this] { LocalLinkAction(); },
                              .confirmSystemReset =
                                  [this] {
                                    return dialogs_.AskYesNo(mainFrame_.get(), SystemResetQuestion.In(EnglishMode()),
                                                             QStringLiteral("Information"));
                                  },
                              .pause = [this](int ms) { dialogs_.Pause(ms); }});
  QObject::connect(parameterWindow_->ConnectButton(), &QAbstractButton::clicked, parameterWindow_,
                   [this] { presenter_->ConnectToShownPort(); });
  if (auto* ports = qobject_cast<PortComboBox*>(parameterWindow_->PortBox()))
    QObject::connect(ports, &PortComboBox::PortEntered, parameterWindow_, [this] { presenter_->ConnectToShownPort(); });
  QObject::connect(parameterWindow_->DisconnectButton(), &QAbstractButton::clicked, parameterWindow_,
                   [this] { session_->Disconnect(); });
  // A pick by the user; the port check selects items itself and calls the handler directly.
  QObject::connect(parameterWindow_->PortBox(), &QComboBox::activated, parameterWindow_, [this] {
    LocalLinkAction();
    session_->ChoosePort(parameterWindow_->PortBox()->currentText().toStdString(),
                        parameterWindow_->BaudBox()->currentText().toStdString());
    mainFrame_->RefreshStatusBar();
  });
  if (const int lastBaud = settings_->Baud(); lastBaud > 0)
    parameterWindow_->BaudBox()->setCurrentText(QString::number(lastBaud));
  // The session reads the lists' texts as they stand, typed ones included.
  session_->SetPortText(parameterWindow_->PortBox()->currentText().toStdString());
  session_->SetBaudText(parameterWindow_->BaudBox()->currentText().toStdString());
  QObject::connect(parameterWindow_->PortBox(), &QComboBox::currentTextChanged, parameterWindow_,
                   [this](const QString& text) { session_->SetPortText(text.toStdString()); });
  QObject::connect(parameterWindow_->BaudBox(), &QComboBox::currentTextChanged, parameterWindow_,
                   [this](const QString& text) { session_->SetBaudText(text.toStdString()); });

  // The system window binds every editor to its address and shows the start image.
  systemWindow_ = new SystemWindow(*this);
  mainFrame_->AddChild(systemWindow_, true);
  // The system page's preset buttons run the system window's commands.
  QObject::connect(parameterWindow_->LoadPresetButton(), &QAbstractButton::clicked, systemWindow_,
                   [this] { systemWindow_->LoadPreset(); });
  QObject::connect(parameterWindow_->SavePresetButton(), &QAbstractButton::clicked, systemWindow_,
                   [this] { systemWindow_->SavePreset(); });
  parameterWindow_->BindControlAddresses();
  // The start image's values nobody received sit inside their controls' ranges.
  core::BringStartImageIntoRange(image_);
  params_.RefreshView(0);

  presenter_->WatchGestures(*parameterWindow_);
  mainFrame_->RefreshEditCommands();
  if (linkWindow_) mainFrame_->SettleLateWindows(active);
}

void Program::LocalLinkAction() {
#ifdef AEC_HAVE_WEB_PANEL
  if (remotePanel_) remotePanel_->LocalActionStarted();
#endif
}

#ifdef AEC_HAVE_WEB_PANEL
RemotePanel& Program::remotePanel() {
  if (!remotePanel_) remotePanel_ = std::make_unique<RemotePanel>(*session_);
  return *remotePanel_;
}
#endif

Program::~Program() {
#ifdef AEC_HAVE_WEB_PANEL
  remotePanel_.reset();  // its pages hear the session no more
#endif
  languageWriter_.reset();  // a choice still being written is written
  serialPort_.SetOnReceiveData(nullptr);
  serialPort_.SetOnPortFailed(nullptr);
  params_.SetView(nullptr);
  downloadTimer_.Stop();
  uploadTimer_.Stop();
  portCheckTimer_.Stop();
  presenceTimer_.Stop();
  reconnectTimer_.Stop();
  linkPause_.Stop();
  mainFrame_.reset();  // takes the child windows with it
  session_.reset();
}

void Program::Show() {
  const QByteArray geometry = settings_->FrameGeometry();
  if (!geometry.isEmpty()) mainFrame_->restoreGeometry(geometry);
  if (geometry.isEmpty() || settings_->FrameMaximized())
    mainFrame_->showMaximized();
  else
    mainFrame_->show();
}

QComboBox* Program::PortBox() {
  BuildWorkingWindows();
  return parameterWindow_->PortBox();
}
QComboBox* Program::BaudBox() {
  BuildWorkingWindows();
  return parameterWindow_->BaudBox();
}

void Program::OnSerialData(const std::uint8_t* buffer, std::uint16_t length) {
  BuildWorkingWindows();
  systemWindow_->ShowDelivery(buffer, length);
  session_->Receive(buffer, length);
}

}  // namespace ui
