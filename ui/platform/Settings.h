// The user's choices remembered between runs: the port and baud rate that last reached the
// processor, the frame's size and place, and the folder of the last preset file.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <memory>

namespace ui {

// A settings file that cannot be read, or holds nonsense, gives the defaults: it never stops
// the program. With no file name nothing is read or written.
class ProgramSettings {
 public:
  explicit ProgramSettings(const QString& fileName);

  QString Port() const;  // "" when none
  int Baud() const;      // 0 when none
  void SetLink(const QString& port, int baud);

  QByteArray FrameGeometry() const;  // empty when none
  bool FrameMaximized() const;       // true when nothing is remembered
  void SetFrame(const QByteArray& geometry, bool maximized);

  // An existing folder, or the user's documents folder.
  QString PresetFolder() const;
  void SetPresetFolder(const QString& folder);

 private:
  QVariant Value(const char* key) const;
  void SetValue(const char* key, const QVariant& value);
  std::unique_ptr<QSettings> settings_;
};

}  // namespace ui
