// The program's edit history: every change of the image as one undoable step, undo and redo
// that put the old values back into the controls and onto the processor, and the A/B slots.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>
#include <map>
#include <vector>

#include "core/CellDiff.h"
#include "core/Params.h"

namespace ui {

class ParameterWindow;

struct StepName {
  QString english;
  QString chinese;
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
  // Writes these blocks to the processor (upload numbers); set by the program.
  std::function<void(std::vector<int> blocks)> SendBlocks;
  // True while a transfer runs: nothing is undone, redone or switched meanwhile.
  std::function<bool()> Busy;
  // After a download that overwrote `cells` cells edited off-line: true to send the edits.
  std::function<bool(int cells)> AskSendOfflineEdits;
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
  // A fresh download: asks about overwritten off-line edits, then starts a new history.
  void OnDownloadFinished();

  // Writes one side of a diff into the image, shows it and restores the processor.
  void Apply(const core::CellDiff& diff, core::DiffSide side);
  // The part of Apply after the image has been written.
  void ShowAndSend(const core::CellDiff& diff, core::DiffSide side);

  QUndoStack& stack() { return stack_; }
  // Cells edited off-line since the last download, with the value the user left them at.
  const std::map<int, std::int32_t>& offlineEdits() const { return offlineEdits_; }

 signals:
  void Changed();  // the texts or the enabled state of the edit commands may have changed

 private:
  void OnStore(int cell, std::int32_t before, std::int32_t after);
  void NoteOffline(const core::CellDiff& diff, core::DiffSide side);
  bool Online() const;
  StepName NameOf(const core::CellDiff& diff) const;
  QString Prefixed(bool undo) const;

  core::Params& params_;
  QUndoStack stack_;
  core::AbSlots slots_;
  core::CellDiff pending_;
  StepName pendingName_;
  bool open_ = false;
  bool gesture_ = false;
  bool applying_ = false;
  std::map<int, std::int32_t> offlineEdits_;
};

}  // namespace ui
