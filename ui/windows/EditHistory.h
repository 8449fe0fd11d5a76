// The program's edit history: every change of the image as one undoable step, undo and redo
// that put the old values back into the controls and onto the processor, the A/B slots, and
// the values that have not reached the processor yet.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/CellDiff.h"
#include "core/LinkControl.h"
#include "core/Params.h"

namespace ui {

class ParameterWindow;

struct StepName {
  QString english;
  QString chinese;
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
  QString name;            // the preset's file name for CutPreset
};

// Gathers what SendParam stores into steps: one step per user action. A press on a slider, a
// stepper or a chart marker holds the step open until the release, so that a whole drag is
// one step; any other change closes its step when control returns to the event loop (or at
// the next undo). Undo and redo write the image, refresh the controls (which stores and sends
// nothing) and, on-line, send exactly what restores the processor.
class EditHistory : public QObject {
  Q_OBJECT
 public:
  explicit EditHistory(core::Params& params, QObject* parent = nullptr);
  ~EditHistory() override;

  // --- Hooks to the rest of the program ------------------------------------------------------
  // Writes these blocks to the processor (upload numbers); `name` names them in the status bar.
  std::function<void(const std::string& name, std::vector<int> blocks)> UploadBlocks;
  // True while a transfer runs: nothing is undone, redone or switched meanwhile.
  std::function<bool()> Busy;
  // The question after a download that found values which had not reached the processor:
  // true to send them.
  std::function<bool(const QString& question)> Ask;
  std::function<bool()> English;

  // Gestures of the window's sliders, steppers and chart, and the name of "EQ Reset".
  void WatchWindow(ParameterWindow& window);
  void BeginGesture();
  void EndGesture();
  // Names the step being gathered (else it is named after the parameters it changed).
  void NameStep(const StepName& name);
  // Ends the step being gathered and puts it on the stack, if it changed anything.
  void CloseStep();

  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  // "Undo Music-PEQ band 3 gain" / "撤销 …"; plain "Undo" when there is nothing.
  QString UndoText() const;
  QString RedoText() const;

  // --- A/B comparison --------------------------------------------------------------------------
  const core::AbSlots& abSlots() const { return slots_; }
  bool CanSwitch() const;
  void CopyLiveToOther();  // "Copy A to B" (or B to A while B is live)
  void SwitchSlots();
  static QString SlotName(int slot) { return slot == 0 ? QStringLiteral("A") : QStringLiteral("B"); }

  // A change made outside SendParam (a preset read into the image), already in the image.
  void PushDone(const StepName& name, core::CellDiff diff);
  // Writes blocks of the image to the processor; if the writing is cut, their values are kept
  // as unsent, of `kind`.
  void StartUpload(UnsentKind kind, const QString& name, std::vector<int> blocks);

  // --- What the link does --------------------------------------------------------------------
  // Every change of the link's activity, with the blocks read or written so far.
  void OnLinkActivity(core::LinkActivity activity, int blocks);
  // "System Reset" has been sent and the processor is read back: the next download's result
  // becomes one step, undone by writing back the image as it is now.
  void NoteSystemReset();
  // A whole download is in and shown: steps whose cells it overwrote are dropped, then the
  // question about the values that had not reached the processor.
  void OnDownloadFinished();

  // Writes one side of a diff into the image, shows it and restores the processor.
  void Apply(const core::CellDiff& diff, core::DiffSide side, UnsentKind kind = UnsentKind::CutRestore);
  // The part of Apply after the image has been written.
  void ShowAndSend(const core::CellDiff& diff, core::DiffSide side, UnsentKind kind);

  QUndoStack& stack() { return stack_; }
  // While the stack is rebuilt its steps are moved, not done or undone.
  bool Rebuilding() const { return rebuilding_; }

 signals:
  void Changed();  // the texts or the enabled state of the edit commands may have changed

 private:
  void OnStore(int cell, std::int32_t before, std::int32_t after);
  void NoteUnsent(const core::CellDiff& diff, core::DiffSide side, UnsentKind kind);
  UnsentKind KindNow() const;
  bool Online() const;
  bool IsEnglish() const { return English && English(); }
  // The question's text for these values, in the language shown.
  QString UnsentQuestion(const std::vector<UnsentValue>& values) const;
  StepName NameOf(const core::CellDiff& diff, int userCell) const;
  QString Prefixed(bool undo) const;
  void UploadCut();
  void StartWatch();
  void NoteBlocksRead(int blocks);
  void DownloadFailed();
  // Drops the steps that touch `cells` (and the A/B switches when anything changed).
  void DropStepsTouching(const std::set<int>& cells);

  core::Params& params_;
  QUndoStack stack_;
  core::AbSlots slots_;
  core::CellDiff pending_;
  StepName pendingName_;
  int lastStored_ = -1;  // the cell stored last in the step being gathered: the user's own
  bool open_ = false;
  bool gesture_ = false;
  bool applying_ = false;
  bool rebuilding_ = false;
  bool closingDownload_ = false;  // the download's end closes a step made during it
  // Values that have not reached the processor since the last download, by cell.
  std::map<int, UnsentValue> unsent_;

  // The upload under way, for what it leaves unsent when cut.
  struct Upload {
    std::vector<int> blocks;
    UnsentKind kind = UnsentKind::CutRestore;
    QString name;
  };
  bool uploading_ = false;
  Upload upload_;

  // A port check or download under way: the image before it, and the processor's blocks as
  // they arrived (edits made meanwhile may have gone over them in the image).
  bool watching_ = false;
  bool baselineTaken_ = false;
  core::ParamImage baseline_;
  core::ParamImage processor_;
  std::set<int> blocksRead_;  // upload numbers of the blocks that arrived
  int blocksSeen_ = 0;

  bool resetPending_ = false;
  core::ParamImage beforeReset_;
};

}  // namespace ui
