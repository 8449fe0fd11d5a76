// The user's choices remembered between runs: the port and baud rate that last reached the
// processor, the frame's size and place, the folder of the last preset file and the last
// presets loaded or saved.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace ui {

// A settings file that cannot be read, or holds nonsense, gives the defaults: it never stops
// the program. With no file name nothing is read or written.
class ProgramSettings {
 public:
  explicit ProgramSettings(const QString& fileName);

  // The file of the processor numbered `id` of a set whose first is `first` ("settings.ini"):
  // the first keeps it, the others have theirs beside it ("settings-2.ini"). "" stays "".
  static QString ProcessorFile(const QString& first, int id);

  QString Port() const;  // "" when none
  int Baud() const;      // 0 when none
  void SetLink(const QString& port, int baud);

  QByteArray FrameGeometry() const;  // empty when none
  bool FrameMaximized() const;       // true when nothing is remembered
  void SetFrame(const QByteArray& geometry, bool maximized);

  // An existing folder, or the user's documents folder.
  QString PresetFolder() const;
  void SetPresetFolder(const QString& folder);

  // The last presets loaded or saved, the newest first, at most RecentLimit; kept for this run
  // also without a settings file.
  static constexpr int RecentLimit = 8;
  QStringList RecentPresets() const;
  void RememberPreset(const QString& path);  // to the front, once
  void ForgetPreset(const QString& path);

 private:
  QVariant Value(const char* key) const;
  void SetValue(const char* key, const QVariant& value);
  void SetRecent(const QStringList& paths);
  std::unique_ptr<QSettings> settings_;
  QStringList recent_;  // the list when there is no file
};

}  // namespace ui
