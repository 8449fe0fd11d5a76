// Everything the program holds for its whole run, created in the order the windows need: the
// session (the parameter image, the link and its timers), its presenter, the frame and its
// three child windows. main() owns one; window tests create one with a fake port and scripted
// dialogs.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Bilingual.h"
#include "core/LanguageFile.h"
#include "core/Link.h"
#include "core/LinkControl.h"
#include "core/ParamImage.h"
#include "core/Params.h"
#include "core/Replug.h"
#include "core/SerialPort.h"
#include "core/session/Session.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/QtTimer.h"
#include "ui/platform/Settings.h"

class QComboBox;

namespace testing_support {
class ProgramInternals;
}

namespace ui {

class ParameterWindow;
class MainFrame;
class SystemWindow;
class LinkWindow;
class BackgroundWrite;
class HotPlugMonitor;
class SessionPresenter;
class RemotePanel;

struct ProgramOptions {
  // Ports tried first by the port check and listed first (names or full device paths).
  std::vector<std::string> firstPorts;
  // The serial component's own candidates, in a stable order.
  std::function<std::vector<std::string>()> systemPorts;
  // Folder of the language file "mod.dat": the executable's; and the user's configuration
  // folder, used when the first holds none or cannot be written.
  QString languageFolder;
  QString configFolder;
  // The parameter and system windows, hidden at start, are built after the frame's first paint
  // (or at their first use, if that comes sooner), so that the first window comes up sooner.
  // Otherwise they are built with the program.
  bool buildWorkingWindowsLater = false;
  // The file of the remembered choices (port, baud rate, frame, preset folder); "" for none.
  QString settingsFile;
  // Ports that must not be remembered as the last one (the simulated processor's terminal,
  // whose name is another program's the next time).
  std::vector<std::string> transientPorts;
  // Adapters plugged in and pulled out: a new one joins the port list, the one whose link was
  // lost is connected again by itself. nullptr for none.
  HotPlugMonitor* hotPlug = nullptr;
  // The link's waits through IDialogs::Pause while they are asked, and the link goes on at
  // once: for window tests on a fake port that check what is written right after a command.
  bool inlineLinkWaits = false;
  // The ports other processors of the set hold or were named for: this one's port check
  // leaves them alone. nullptr for none.
  std::function<std::vector<std::string>()> portsHeldElsewhere;
};

class Program {
 public:
  Program(core::ISerialPort& port, IDialogs& dialogs, ProgramOptions options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Shows the frame where it was last time (maximized the first time); its first showing runs
  // the start-up actions.
  void Show();

  // Builds the parameter and system windows if they are not built yet; after the frame's first
  // showing they start as that showing leaves them (hidden, in the chosen language).
  void BuildWorkingWindows();

  // The port and baud lists of the system page (built if need be).
  QComboBox* PortBox();
  QComboBox* BaudBox();

  // The remembered language, and remembering it. The write runs beside the window thread and
  // returns at once; a failure is told in a message box. WaitForLanguageFile() returns once
  // every choice made so far is written (and its failure told).
  core::LanguageChoice ReadLanguageFile() const;
  void RememberLanguage(bool english);
  void WaitForLanguageFile();

  // The receive handler of the serial component.
  void OnSerialData(const std::uint8_t* buffer, std::uint16_t length);

  // Follows the adapters `monitor` announces (options.hotPlug).
  void WatchHotPlug(HotPlugMonitor& monitor);

  // --- what the windows reach -------------------------------------------------------------------
  // The one session of the program, and its presenter (the session's observer). The windows
  // read and change the processor's values through the session only.
  core::Session* session() const { return session_.get(); }
  SessionPresenter* presenter() const { return presenter_.get(); }

  IDialogs& dialogs() const { return dialogs_; }
  const ProgramOptions& options() const { return options_; }
  ProgramSettings* settings() const { return settings_.get(); }
  // Told every transfer result by the presenter: the adapter whose link was lost is the one
  // to connect again when it comes back.
  void NoteTransferResult(const core::TransferResult& result) { replug_.OnTransferResult(result); }

  bool EnglishMode() const { return english_; }
  // The language of the windows' texts and of the session's messages.
  void SetEnglishMode(bool english);
  // The program's name in the caption and the boxes, in the language shown.
  const QString& AppTitle() const { return appTitle_; }
  void SetAppTitle(const QString& title) { appTitle_ = title; }
  // The processor this program reaches ("Room 3"), named in the caption and the status bar;
  // "" when it is the only one and has no name.
  const QString& ProcessorName() const { return processorName_; }
  void SetProcessorName(const QString& name);
  // The caption without the link's status: the processor's name, if any, then the title.
  QString CaptionTitle() const;

  MainFrame* mainFrame() const { return mainFrame_.get(); }
  // The child windows belong to the frame; the first two are nullptr until BuildWorkingWindows.
  ParameterWindow* parameterWindow() const { return parameterWindow_; }
  SystemWindow* systemWindow() const { return systemWindow_; }
  LinkWindow* linkWindow() const { return linkWindow_; }

  // The window starts a link action itself (a connect, a port check, a pick of a port): the
  // questions it brings are the window's, also while the remote panel serves pages.
  void LocalLinkAction();

#ifdef AEC_HAVE_WEB_PANEL
  // The web panel on this program's session (phones, tablets, other PCs), made at its first
  // use; remotePanelIfMade() is nullptr until then.
  RemotePanel& remotePanel();
  RemotePanel* remotePanelIfMade() const { return remotePanel_.get(); }
#endif

 private:
  friend class testing_support::ProgramInternals;  // tests and benchmarks set up states inside
  core::SessionOptions SessionOptionsOf();

  core::ReplugTracker replug_;
  core::ISerialPort& serialPort_;
  IDialogs& dialogs_;
  ProgramOptions options_;
  std::unique_ptr<ProgramSettings> settings_;

  QtTimer downloadTimer_{"Timer1", 100};
  QtTimer uploadTimer_{"Timer2", 300};
  QtTimer portCheckTimer_{"Timer1", 1000};
  QtTimer presenceTimer_{"Timer2", 5000};
  QtTimer reconnectTimer_{"ReconnectTimer", 1000};  // the session's wait before a reset reconnects
  // The link's short waits after opening a port and around the menu's disconnect: a one-shot
  // timer, so the window goes on meanwhile; with options.inlineLinkWaits, the dialogs' Pause.
  QtPause linkPause_{"LinkPause"};
  core::InlinePause inlineLinkPause_;

  std::unique_ptr<SessionPresenter> presenter_;
  std::unique_ptr<core::Session> session_;
  core::ParamImage& image_;
  core::Link& link_;
  core::Params& params_;

  bool english_ = false;
  QString appTitle_ = QStringLiteral("数字音频效果控制器");
  QString processorName_;

  std::unique_ptr<MainFrame> mainFrame_;
  ParameterWindow* parameterWindow_ = nullptr;
  SystemWindow* systemWindow_ = nullptr;
  LinkWindow* linkWindow_ = nullptr;
  std::unique_ptr<BackgroundWrite> languageWriter_;  // made at the first choice to remember
#ifdef AEC_HAVE_WEB_PANEL
  std::unique_ptr<RemotePanel> remotePanel_;  // goes before the session it serves
#endif
};

}  // namespace ui
