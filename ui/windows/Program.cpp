// Creation of the program's state and windows, in the order each needs the one before.
#include "ui/windows/Program.h"

#include <QAbstractButton>
#include <QComboBox>

#include "ui/windows/LinkWindow.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/SystemWindow.h"

namespace ui {

Program::Program(core::ISerialPort& port, IDialogs& dialogs, ProgramOptions options)
    : serialPort(port), dialogs(dialogs), options(std::move(options)) {
  // The frame first: its creation sets the program-wide start values held above.
  mainFrame = std::make_unique<MainFrame>(*this);
  linkControl = std::make_unique<core::LinkControl>(
      link, params, core::LinkTimers{downloadTimer, uploadTimer, portCheckTimer, presenceTimer}, *mainFrame);

  if (!this->options.buildWorkingWindowsLater) BuildWorkingWindows();

  // The link window.
  linkWindow = new LinkWindow();
  mainFrame->AddChild(linkWindow, false);
  linkControl->ResetPortCheck();
  QObject::connect(linkWindow->checkButton, &QPushButton::clicked, linkWindow,
                   [this] { linkControl->StartPortCheck(); });

  downloadTimer.SetOnTick([this] { linkControl->DownloadTick(); });
  uploadTimer.SetOnTick([this] { linkControl->UploadTick(); });
  portCheckTimer.SetOnTick([this] { linkControl->PortCheckTick(); });
  presenceTimer.SetOnTick([this] { linkControl->PresenceProbeTick(); });

  serialPort.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { OnSerialData(b, n); });
}

void Program::BuildWorkingWindows() {
  if (parameterWindow) return;
  QMdiSubWindow* active = mainFrame->childArea->activeSubWindow();
  // The parameter window; its creation writes the equaliser defaults into every mode block.
  parameterWindow = new ParameterWindow(params);
  params.SetView(parameterWindow);
  mainFrame->AddChild(parameterWindow, false);
  parameterWindow->OnSystemResetReconnect = [this] { linkControl->ConnectAction(); };
  parameterWindow->Pause = [this](int ms) { this->dialogs.Pause(ms); };
  QObject::connect(parameterWindow->connectButton, &QAbstractButton::clicked, parameterWindow,
                   [this] { linkControl->ConnectAction(); });
  QObject::connect(parameterWindow->disconnectButton, &QAbstractButton::clicked, parameterWindow,
                   [this] { linkControl->DisconnectFromMenu(); });
  // A pick by the user; the port check selects items itself and calls the handler directly.
  QObject::connect(parameterWindow->portBox, &QComboBox::activated, parameterWindow,
                   [this] { linkControl->OnPortChosen(); });

  // The system window binds every editor to its address and shows the start image.
  systemWindow = new SystemWindow(*this);
  mainFrame->AddChild(systemWindow, true);
  // The system page's preset buttons run the system window's commands.
  QObject::connect(parameterWindow->loadPresetButton, &QAbstractButton::clicked, systemWindow,
                   [this] { systemWindow->LoadPreset(); });
  QObject::connect(parameterWindow->savePresetButton, &QAbstractButton::clicked, systemWindow,
                   [this] { systemWindow->SavePreset(); });
  parameterWindow->BindControlAddresses();
  params.RefreshView(0);
  if (linkWindow) mainFrame->SettleLateWindows(active);
}

Program::~Program() {
  serialPort.SetOnReceiveData(nullptr);
  params.SetView(nullptr);
  downloadTimer.Stop();
  uploadTimer.Stop();
  portCheckTimer.Stop();
  presenceTimer.Stop();
  mainFrame.reset();  // takes the child windows with it
}

void Program::Show() { mainFrame->showMaximized(); }

void Program::ShowBilingualMessage(const QString& chinese, const QString& english, bool inEnglish) {
  dialogs.Message(mainFrame.get(), inEnglish ? english : chinese, QStringLiteral("Audio Effect"),
                  MessageKind::Information);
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
  link.ReceiveData(buffer, length);
}

}  // namespace ui
