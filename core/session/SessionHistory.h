// The session's edit history: every change of the image as one undoable step of cell diffs,
// undo and redo that put the old values back into the view and onto the processor, the A/B
// slots, and the values that have not reached the processor with the question about them
// after the next download.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CellDiff.h"
#include "core/LinkControl.h"
#include "core/Params.h"

namespace core {

struct StepName {
  std::string english;
  std::string chinese;
  bool empty() const { return english.empty(); }
};

// How a value that has not reached the processor came about; the question after the next
// download names them.
enum class UnsentKind {
  Offline,         // edited while off-line
  DuringDownload,  // edited while the processor's settings were being read
  AfterTimeout,    // edited after "Time out!", while the processor did not answer
  CutPreset,       // part of a preset whose writing was cut
  CutSwitch,       // part of an A/B switch whose writing was cut
  CutRestore,      // part of an undo or redo whose writing was cut
};

struct UnsentValue {
  std::int32_t value = 0;  // what the user left the cell at
  UnsentKind kind = UnsentKind::Offline;
  std::string name;        // the preset's file name for CutPreset
};

// What the history needs of the session around it.
class IHistoryHost {
 public:
  virtual ~IHistoryHost() = default;
  // True while a transfer runs: nothing is undone, redone or switched meanwhile.
  virtual bool HistoryBusy() const = 0;
  // The language of the question's text.
  virtual bool HistoryEnglish() const = 0;
  // Writes these blocks to the processor (upload numbers); `name` names them in the status.
  virtual void SendBlocks(const std::string& name, std::vector<int> blocks) = 0;
  // The texts or the enabled state of the edit commands may have changed.
  virtual void HistoryChanged() = 0;
  // A step has opened outside a gesture: a front end that closes steps when control returns to
  // its event loop schedules CloseStep now.
  virtual void StepOpened() {}
  // A download found values that had not reached the processor; `answer(true)` sends them.
  // The answer may come later; nothing waits for it.
  virtual void AskSendUnsent(const std::string& question, std::function<void(bool send)> answer) = 0;
};

// Gathers what SendParam stores into steps: one step per user action. A gesture (a drag of a
// slider, a held stepper, a chart marker) holds the step open until it ends; otherwise the
// front end closes the step when its action is done (at once, or when control returns to its
// event loop; at the latest the next undo does). Undo and redo write the image, refresh the
// view (which stores and sends nothing) and, on-line, send exactly what restores the
// processor: a few value frames of the shown modes, or the blocks.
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
  // Forgets every step (the A/B slots and the unsent values stay).
  void Clear();

  // --- A/B comparison ----------------------------------------------------------------------
  const AbSlots& abSlots() const { return slots_; }
  bool CanSwitch() const;
  bool Busy() const { return host_.HistoryBusy(); }
  void CopyLiveToOther();  // "Copy A to B" (or B to A while B is live)
  void SwitchSlots();
  static std::string SlotName(int slot) { return slot == 0 ? "A" : "B"; }

  // A change made outside SendParam (a preset read into the image), already in the image.
  void PushDone(const StepName& name, CellDiff diff);
  // Writes blocks of the image to the processor; if the writing is cut, their values are kept
  // as unsent, of `kind`.
  void StartUpload(UnsentKind kind, const std::string& name, std::vector<int> blocks);

  // --- what the link does ------------------------------------------------------------------
  // Every change of the link's activity, with the blocks read or written so far.
  void OnLinkActivity(LinkActivity activity, int blocks);
  // "System Reset" has been sent and the processor is read back: the next download's result
  // becomes one step, undone by writing back the image as it is now.
  void NoteSystemReset();
  // A whole download is in and shown: steps whose cells it overwrote are dropped, then the
  // question about the values that had not reached the processor.
  void OnDownloadFinished();

  // Writes one side of a diff into the image, shows it and restores the processor.
  void Apply(const CellDiff& diff, DiffSide side, UnsentKind kind = UnsentKind::CutRestore);
  // The part of Apply after the image has been written.
  void ShowAndSend(const CellDiff& diff, DiffSide side, UnsentKind kind);

  // Values that have not reached the processor since the last download, by cell.
  const std::map<int, UnsentValue>& unsent() const { return unsent_; }
  // The question's text for these values.
  static std::string UnsentQuestion(const std::vector<UnsentValue>& values, bool english);

 private:
  enum class StepKind { Cells, Switch, Copy };
  struct Step {
    StepKind kind = StepKind::Cells;
    StepName name;
    CellDiff diff;         // Cells
    // Copy: what the other slot held before. Only copies hold one (a whole image each), so
    // that a plain edit's step costs its diff alone.
    std::unique_ptr<AbSlots::Saved> saved;
    // Whether undoing or redoing it would go over some of `cells`.
    bool Touches(const std::set<int>& cells) const;
  };

  void OnStore(int cell, std::int32_t before, std::int32_t after);
  void NoteUnsent(const CellDiff& diff, DiffSide side, UnsentKind kind);
  UnsentKind KindNow() const;
  bool Online() const { return params_.SendsEdits(); }
  StepName NameOf(const CellDiff& diff, int userCell) const;
  std::string Prefixed(bool undo, bool english) const;
  // Keeps `step` as the newest one, dropping what could be redone; `done` when its change is
  // already made, otherwise it is made now.
  void Push(Step step, bool done);
  void Redo(Step& step);
  void Undo(Step& step);
  void RefreshQuietly();
  void UploadCut();
  void StartWatch();
  void NoteBlocksRead(int blocks);
  void DownloadFailed();
  // Drops the steps that touch `cells` (and the A/B switches when anything changed).
  void DropStepsTouching(const std::set<int>& cells);

  Params& params_;
  IHistoryHost& host_;
  std::vector<Step> steps_;
  std::size_t index_ = 0;  // steps_[0, index_) are done
  AbSlots slots_;
  CellDiff pending_;
  StepName pendingName_;
  int lastStored_ = -1;  // the cell stored last in the step being gathered: the user's own
  bool open_ = false;
  bool gesture_ = false;
  bool applying_ = false;
  bool closingDownload_ = false;  // the download's end closes a step made during it
  std::map<int, UnsentValue> unsent_;

  // The upload under way, for what it leaves unsent when cut.
  struct Upload {
    std::vector<int> blocks;
    UnsentKind kind = UnsentKind::CutRestore;
    std::string name;
  };
  bool uploading_ = false;
  Upload upload_;

  // A port check or download under way: the image before it, and the processor's blocks as
  // they arrived (edits made meanwhile may have gone over them in the image).
  bool watching_ = false;
  bool baselineTaken_ = false;
  ParamImage baseline_;
  ParamImage processor_;
  std::set<int> blocksRead_;  // upload numbers of the blocks that arrived
  int blocksSeen_ = 0;

  bool resetPending_ = false;
  ParamImage beforeReset_;
};

}  // namespace core
