// The system window "系统": owner of the serial port, the preset line list and the file
// dialogs. It is hidden after start-up; the parameter window's system page reaches its
// handlers.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace ui {

class Program;

// The ".dat" rule of saving: an extension other than exactly ".dat" is replaced, a name without
// one gets it appended (preset -> preset.dat, preset.DAT -> preset.dat, a.b.txt -> a.b.dat).
QString PresetPathWithExtension(const QString& path);

// Saving and loading presets for the user, with their file dialogs and messages; the window
// itself stays hidden, its commands run from the parameter window's system page.
class SystemWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SystemWindow(Program& program, QWidget* parent = nullptr);

  // "保存": the whole image to a preset file.
  void SavePreset();
  // "导入": a preset file into the image, then uploaded (on-line) or shown (off-line).
  void LoadPreset();
  bool PresetAborted = false;

  // The latest delivery as the diagnostics show it: its length, and a 7-byte one's bytes.
  void ShowDelivery(const std::uint8_t* bytes, std::uint16_t length);

  QGroupBox* computerBox;         // "电脑": the preset buttons
  QPushButton* savePresetButton;  // "保存"
  QPushButton* loadPresetButton;  // "导入"
  QPushButton* connectButton;     // connect and disconnect of the chosen port; never visible here
  QPushButton* disconnectButton;
  QPlainTextEdit* presetLines;    // the ordered line list of the preset commands; hidden
  QLineEdit* deliveryBytesEdit;   // bytes of the latest 7-byte delivery, below the visible area
  QLineEdit* deliveryLengthEdit;  // length of the latest delivery

 private:
  bool ReadPresetIntoImage();  // false when the load was cancelled or refused
  QString chosenPresetPath_;   // the file the last load asked for
  void ShowPresetMessage(const QString& text);
  Program& program_;
};

}  // namespace ui
