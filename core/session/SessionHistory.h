// The session's edit history: every change of the image as one undoable step of cell diffs,
// undo and redo that put the old values back into the view and onto the processor, the A/B
// slots, and the rule for values edited while off-line when a download replaces them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/CellDiff.h"
#include "core/Params.h"

namespace core {

struct StepName {
  std::string english;
  std::string chinese;
  bool empty() const { return english.empty(); }
};

// What the history needs of the session around it.
class IHistoryHost {
 public:
  virtual ~IHistoryHost() = default;
  // True while a transfer runs: nothing is undone, redone or switched meanwhile.
  virtual bool HistoryBusy() const = 0;
  // Writes these blocks to the processor (upload numbers).
  virtual void SendBlocks(std::vector<int> blocks) = 0;
  // The texts or the enabled state of the edit commands may have changed.
  virtual void HistoryChanged() = 0;
  // A download replaced `cells` values edited off-line; `answer(true)` sends the edits. The
  // answer may come later; nothing waits for it.
  virtual void AskSendOfflineEdits(int cells, std::function<void(bool send)> answer) = 0;
};

// Gathers what SendParam stores into steps: one step per user action. A gesture (a drag of a
// slider, a held stepper, a chart marker) holds the step open until it ends; otherwise the
// front end closes the step when its action is done (Session::SetParam does). Undo and redo
// write the image, refresh the view (which stores and sends nothing) and, on-line, send exactly
// what restores the processor: a few value frames of the shown modes, or the blocks.
class SessionHistory {
 public:
  SessionHistory(Params& params, IHistoryHost& host);
  ~SessionHistory();
  SessionHistory(const SessionHistory&) = delete;
  SessionHistory& operator=(const SessionHistory&) = delete;

  void BeginGesture();
  void EndGesture();
  bool InGesture() const { return gesture_; }
  // Names the step being gathered (else it is named after the parameters it changed).
  void NameStep(const StepName& name);
  // Ends the step being gathered and keeps it, if it changed anything.
  void CloseStep();
  bool StepOpen() const { return open_; }

  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  // "Undo Music-PEQ band 3 gain" / "撤销 …"; plain "Undo" / "撤销" when there is nothing.
  std::string UndoText(bool english) const;
  std::string RedoText(bool english) const;
  std::size_t StepCount() const { return steps_.size(); }
  std::size_t Index() const { return index_; }

  // --- A/B comparison ----------------------------------------------------------------------
  const AbSlots& abSlots() const { return slots_; }
  bool CanSwitch() const;
  void CopyLiveToOther();  // "Copy A to B" (or B to A while B is live)
  void SwitchSlots();
  static std::string SlotName(int slot) { return slot == 0 ? "A" : "B"; }

  // A change made outside SendParam (a preset read into the image), already in the image.
  void PushDone(const StepName& name, CellDiff diff);
  // A fresh download: asks about overwritten off-line edits, then starts a new history.
  void OnDownloadFinished();

  // Writes one side of a diff into the image, shows it and restores the processor.
  void Apply(const CellDiff& diff, DiffSide side);
  // The part of Apply after the image has been written.
  void ShowAndSend(const CellDiff& diff, DiffSide side);

  // Cells edited off-line since the last download, with the value the user left them at.
  const std::map<int, std::int32_t>& offlineEdits() const { return offlineEdits_; }

 private:
  enum class StepKind { Cells, Switch, Copy };
  struct Step {
    StepKind kind = StepKind::Cells;
    StepName name;
    CellDiff diff;          // Cells
    AbSlots::Saved saved;   // Copy: what the other slot held before
  };

  void OnStore(int cell, std::int32_t before, std::int32_t after);
  void NoteOffline(const CellDiff& diff, DiffSide side);
  bool Online() const;
  bool Busy() const { return host_.HistoryBusy(); }
  StepName NameOf(const CellDiff& diff) const;
  std::string Prefixed(bool undo, bool english) const;
  // Keeps `step` as the newest one, dropping what could be redone; `done` when its change is
  // already made, otherwise it is made now.
  void Push(Step step, bool done);
  void Redo(Step& step);
  void Undo(Step& step);
  void Clear();

  Params& params_;
  IHistoryHost& host_;
  std::vector<Step> steps_;
  std::size_t index_ = 0;  // steps_[0, index_) are done
  AbSlots slots_;
  CellDiff pending_;
  StepName pendingName_;
  bool open_ = false;
  bool gesture_ = false;
  bool applying_ = false;
  std::map<int, std::int32_t> offlineEdits_;
};

}  // namespace core
