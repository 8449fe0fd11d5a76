// The system window "系统": the preset buttons, the commands for copies between modes, the
// equaliser's filter text and the report, and the delivery diagnostics. It is hidden after
// start-up; the parameter window's system page reaches its handlers. Presets are loaded and
// saved by the session, through the presenter.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "core/CellDiff.h"
#include "core/ModeCopy.h"

namespace ui {

class Program;

// The ".dat" rule of saving: an extension other than exactly ".dat" is replaced, a name without
// one gets it appended (preset -> preset.dat, preset.DAT -> preset.dat, a.b.txt -> a.b.dat).
QString PresetPathWithExtension(const QString& path);

// The commands for the user, with their file dialogs and messages; the window itself stays
// hidden, its commands run from the parameter window's system page and the menus.
class SystemWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SystemWindow(Program& program, QWidget* parent = nullptr);

  // "保存": the whole image to a preset file.
  void SavePreset();
  // "导入": a preset file loaded by the session (see SessionPresenter::LoadPreset), and the
  // same for a file already named. PresetAborted: the last one stored nothing (cancelled,
  // refused, answered No, or the processor held the file's values already).
  void LoadPreset();
  void LoadPresetFile(const QString& path);
  bool PresetAborted = false;

  // "复制模式…": the small dialog that names the channel, the two modes and what to copy.
  void ShowCopyDialog();
  // One mode (or its equaliser) onto another mode of its channel, as one step; on-line the
  // frames or blocks that change are sent. False when refused or when nothing changes.
  bool CopyMode(const core::ModePart& from, const core::ModePart& to);
  // "导入均衡…" and "导出均衡…": peaking-filter text for the equaliser shown, in its channel's
  // current mode. The Import asks first when values had to be kept to range or lines left out.
  void ImportEq();
  void ExportEq();
  bool ImportEqFile(const QString& path, int group, int mode);
  bool ExportEqFile(const QString& path, int group, int mode);
  // "报告…": every parameter of every mode with the curves, as a PDF, in the language shown.
  void WriteReport();

  // The latest delivery as the diagnostics show it: its length, and a 7-byte one's bytes.
  void ShowDelivery(const std::uint8_t* bytes, std::uint16_t length);

 public:
  QGroupBox* computerBox;         // "电脑": the preset buttons
  QPushButton* savePresetButton;  // "保存"
  QPushButton* loadPresetButton;  // "导入"
  QPushButton* connectButton;     // connect and disconnect of the chosen port; never visible here
  QPushButton* disconnectButton;
  QPlainTextEdit* presetLines;    // the lines of the last preset saved; hidden
  QLineEdit* deliveryBytesEdit;   // bytes of the latest 7-byte delivery, below the visible area
  QLineEdit* deliveryLengthEdit;  // length of the latest delivery

 private:
  void ShowPresetMessage(const QString& text);
  Program& program_;
};

}  // namespace ui
