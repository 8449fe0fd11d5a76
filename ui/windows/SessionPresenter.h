// What the session does, shown in the windows: the caption's link status, the status bar's
// link and result texts, the link window's progress, the port list and its reasons, the link's
// message boxes and the placement of the child windows. It also keeps the ports the user named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/session/SessionObserver.h"

class QString;
class QWidget;

namespace ui {

class Program;
class ParameterWindow;

class SessionPresenter final : public core::ISessionObserver {
 public:
  explicit SessionPresenter(Program& program);

  // core::ISessionObserver
  void StatusEntered(core::LinkActivity activity, int blocks, int total) override;
  void CaptionChanged(const std::string& status) override;
  void WindowWanted(core::ChildWindow window, bool shown) override;
  void ProgressText(const std::string& text) override;
  void Progress(int percent) override;
  void TransferEnded(const core::TransferResult& result) override;
  void PortsListed(const std::vector<std::string>& names) override;
  void PortSelected(const std::string& name) override;
  void PortProblemShown(const std::string& port, core::PortProblem problem) override;
  void NoticeShown(const core::Notice& notice) override;
  // The values, bypass boxes and curves, in the parameter window once it is built.
  void ValueShown(std::uint16_t address, std::int32_t value) override;
  // A value stored by a command of another front end (a page of the remote panel) or of the
  // session itself: the window shows it as it shows a received one.
  void ValueStored(std::uint16_t address, std::int32_t value) override;
  void BypassesShown() override;
  void CurvesChanged(bool refreshing) override;
  // The question about values that had not reached the processor, and the one about a preset
  // the window loads: a modal Yes/No box over the frame, its answer given to the session at once.
  void QuestionAsked(const core::Question& question) override;
  // A preset taken is the first of the recent presets.
  void PresetLoaded(const std::string& path, bool changed) override;
  // The edit menu, the A/B control and the parameter window's range marks.
  void HistoryChanged() override;

  // The parameter window's gestures as the session's: a press on a slider, a stepper or a chart
  // marker holds the step open until the release; "EQ Reset" names its step.
  void WatchGestures(ParameterWindow& window);

  // What the status bar and the caption show.
  const std::string& CaptionStatus() const { return captionStatus_; }
  core::LinkActivity Activity() const { return activity_; }
  int ActivityBlocks() const { return activityBlocks_; }
  int ActivityTotal() const { return activityTotal_; }
  const core::TransferResult& LastResult() const { return lastResult_; }

  // The ports a check tries: the named ones (--port, remembered), the typed ones, then the
  // system's, each device once however it is named.
  std::vector<std::string> PortCandidates() const;
  bool IsNamedPort(const std::string& name) const;
  // The system page's connect, and Enter in its port box: the port the box shows, also a name
  // or path typed into it, which from then on is listed like a --port.
  void ConnectToShownPort();
  // "保存预设": the image as it is when asked, into the file the user then chooses; the session
  // writes it and tells how it went. No window has to be built for it.
  void SavePreset(QWidget* owner);
  // "导入预设": the file the user chooses, loaded by the session, which reads, checks, asks and
  // applies it. True when its values were stored; false when cancelled, refused, answered No
  // or when the processor holds them already. No window has to be built for it.
  bool LoadPreset(QWidget* owner);
  // The same for a file already named (the recent list): a file that is gone says so and
  // leaves the list.
  bool LoadPresetFile(const QString& path);
  // The port list of a port check that ran before the parameter window was built, shown in its
  // port box now that it is: the check starts first, so that its first port has its wait while
  // the window is being built.
  void ShowKeptPortList();

 private:
  Program& program_;
  std::string captionStatus_;  // what follows the title, kept across the language switch
  core::LinkActivity activity_ = core::LinkActivity::Offline;
  int activityBlocks_ = 0;
  int activityTotal_ = core::BlockTotal;
  core::TransferResult lastResult_;
  std::vector<std::string> typedPorts_;  // names typed into the port box, listed like --port
  // What the port box is to show once there is one.
  struct KeptPortList {
    std::vector<std::string> names;
    std::string selected;
    std::vector<std::pair<std::string, core::PortProblem>> problems;
  };
  std::optional<KeptPortList> keptPorts_;
  bool loadingPreset_ = false;  // the window's load runs: its question is the window's
  bool presetStored_ = false;   // the running load's values were stored
};

}  // namespace ui
