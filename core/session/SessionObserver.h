// What a session tells the front end that watches it: one interface of events, raised in the
// order in which the link, the parameters, the history and the preset commands act. A front
// end shows them (caption, status bar, link window, message boxes, controls) or prints them;
// none of its handlers may call back into the session except through the session's commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LinkControl.h"
#include "core/Preset.h"

namespace core {

// How a notice wants to be shown: Information and Error are the modal boxes of the window
// (OK button); a Note never blocks (a port check may be running and goes on at its next tick).
enum class NoticeKind { Information, Error, Note };

// What a notice is about, so that a front end without boxes can tell failures apart.
enum class NoticeSubject {
  Link,            // the link's messages ("Connection is successful!", "Not Find Device!" ...)
  BadBaud,         // a baud text that is no whole number was not applied
  PresetSaved,     // "预设成功保存在" and the path
  PresetNotSaved,  // the file could not be written; the old one is untouched
  PresetRefused,   // the file was not loaded: wrong format, damaged, unreadable
  NothingChanged,  // a preset, copy or equaliser import would change no value: nothing done
  EqExported,      // an equaliser's filters written to a file
  EqNotExported,   // the file could not be written
};

struct Notice {
  NoticeKind kind = NoticeKind::Information;
  NoticeSubject subject = NoticeSubject::Link;
  std::string text;
  std::string title;
  MessageOwner owner = MessageOwner::Frame;
  PresetStatus preset = PresetStatus::Ok;  // for PresetRefused: why
  std::string detail = {};                 // the reader's own finding, shown on request ("" for none)
};

enum class QuestionKind {
  LoadPreset,        // "是否下载这个文件：" and the path, and what would change; Yes stores the file
  SendOfflineEdits,  // a download found values that had not reached the processor; Yes sends them
  ImportEq,          // an equaliser import whose values were kept to range or lines left out
};

// A Yes/No question. The session goes on without waiting; the answer comes later through
// Session::Answer with the question's id. Until then the question's action is held.
struct Question {
  int id = 0;
  QuestionKind kind = QuestionKind::LoadPreset;
  std::string text;
  std::string title;
};

class ISessionObserver {
 public:
  virtual ~ISessionObserver() = default;

  // --- the link ------------------------------------------------------------------------------
  // What the link does now (off-line, on-line, checking, reading k/n, writing k/n): raised as
  // the link enters a status and as a transfer moves on.
  virtual void StatusEntered(LinkActivity /*activity*/, int /*blocks*/, int /*total*/) {}
  // The caption's status text ("[On-line]", "[Off-line]").
  virtual void CaptionChanged(const std::string& /*status*/) {}
  // A child window the link shows or hides (the window's placement of the link states).
  virtual void WindowWanted(ChildWindow /*window*/, bool /*shown*/) {}
  // The link window's progress text and bar (0..100).
  virtual void ProgressText(const std::string& /*text*/) {}
  virtual void Progress(int /*percent*/) {}
  // How a transfer or connection ended.
  virtual void TransferEnded(const TransferResult& /*result*/) {}
  // The port list after a scan, and the port it now shows.
  virtual void PortsListed(const std::vector<std::string>& /*names*/) {}
  virtual void PortSelected(const std::string& /*name*/) {}
  // Why a listed port gave no processor, for the list to show beside it (raised as the link
  // finds out: at a scan, when a port of the check stays silent or goes away, at a failed open).
  virtual void PortProblemShown(const std::string& /*port*/, PortProblem /*problem*/) {}
  // The link asked for a short wait here (after opening a port, around the menu's disconnect).
  // The session does not wait; a front end that has to keep the old timing waits itself.
  virtual void PauseAsked(int /*ms*/) {}
  // A whole download has been stored, shown and reported, and the link is on-line.
  virtual void DownloadFinished() {}

  // --- messages and questions -----------------------------------------------------------------
  virtual void NoticeShown(const Notice& /*notice*/) {}
  virtual void QuestionAsked(const Question& /*question*/) {}

  // --- values --------------------------------------------------------------------------------
  // One stored value to show (every address of a refreshed group, in order; unnamed ones too).
  virtual void ValueShown(std::uint16_t /*address*/, std::int32_t /*value*/) {}
  // A value stored by a command of the front end (an edit, a mode selection), as stored: a
  // volume kept to its limit, a lowered limit's start volume and volume, a value kept in range.
  virtual void ValueStored(std::uint16_t /*address*/, std::int32_t /*value*/) {}
  // The band bypass boxes, then the equaliser curves, from the image (end of a refresh).
  virtual void BypassesShown() {}
  // The curves of the shown equaliser are to be redrawn; `refreshing` while a refresh runs
  // (the window draws only once, after it).
  virtual void CurvesChanged(bool /*refreshing*/) {}

  // --- presets -------------------------------------------------------------------------------
  // A preset file was taken, so that a front end keeps it among the recent files: `changed`,
  // its values were stored as one step; otherwise they were held already. Not raised for a
  // refused file or a No.
  virtual void PresetLoaded(const std::string& /*path*/, bool /*changed*/) {}

  // --- the edit history ------------------------------------------------------------------------
  // The undo and redo texts, what can be done, or the A/B slots may have changed.
  virtual void HistoryChanged() {}
};

}  // namespace core
