// QSettings in an INI file, read with care: every value is checked before it is used.
#include "ui/platform/Settings.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/LinkControl.h"

namespace ui {

// Keeps the link, frame and preset choices under named keys of an INI file. Reads go through Value
// and writes through SetValue; an empty file name leaves settings_ null, and then the one gives an
// invalid value and the other does nothing. Each getter checks the type or content of what it read
// and falls back to a default. The recent presets also live in recent_, so that list works for the
// run without a file.
ProgramSettings::ProgramSettings(const QString& fileName) {
  if (fileName.isEmpty()) return;
  settings_ = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
  if (settings_->status() != QSettings::NoError) settings_->clear();  // a damaged file: start afresh
}

// Only the last suffix is split off: "my.set.ini" with id 3 gives "my.set-3.ini" in the same
// folder, and a name without a suffix just gets "-3" at its end.
QString ProgramSettings::ProcessorFile(const QString& first, int id) {
  if (first.isEmpty() || id <= 1) return first;
  const QFileInfo info(first);
  const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
  return info.dir().filePath(info.completeBaseName() + QStringLiteral("-%1").arg(id) + suffix);
}

QVariant ProgramSettings::Value(const char* key) const {
  if (!settings_ || settings_->status() != QSettings::NoError) return {};
  return settings_->value(QString::fromLatin1(key));
}

void ProgramSettings::SetValue(const char* key, const QVariant& value) {
  if (!settings_) return;
  settings_->setValue(QString::fromLatin1(key), value);
  // Written out at once rather than at some later moment, so a choice does not depend on how the
  // program ends.
  settings_->sync();
}

QString ProgramSettings::Port() const {
  const QVariant v = Value("link/port");
  // An INI value with unquoted commas comes back as a string list, which this test turns away.
  if (v.typeId() != QMetaType::QString) return {};
  // A port name is one short line; anything else is not ours.
  const QString port = v.toString().trimmed();
  const bool plain = port.size() <= 256 && std::none_of(port.begin(), port.end(),
                                                        [](QChar c) { return c.category() == QChar::Other_Control; });
  return plain ? port : QString();
}

int ProgramSettings::Baud() const {
  const auto baud = core::ParseBaud(Value("link/baud").toString().toStdString());
  return baud ? *baud : 0;
}

void ProgramSettings::SetLink(const QString& port, int baud) {
  SetValue("link/port", port);
  SetValue("link/baud", QString::number(baud));
}

QByteArray ProgramSettings::FrameGeometry() const {
  const QVariant v = Value("frame/geometry");
  return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

bool ProgramSettings::FrameMaximized() const {
  const QVariant v = Value("frame/maximized");
  return !v.isValid() || v.toString() != QStringLiteral("false");
}

void ProgramSettings::SetFrame(const QByteArray& geometry, bool maximized) {
  SetValue("frame/geometry", geometry);
  SetValue("frame/maximized", maximized ? QStringLiteral("true") : QStringLiteral("false"));
}

QString ProgramSettings::PresetFolder() const {
  const QString folder = Value("presets/folder").toString();
  // Tested at each call, since the folder may have been deleted or its drive removed since it was
  // stored.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void ProgramSettings::SetPresetFolder(const QString& folder) { SetValue("presets/folder", folder); }

}  // namespace ui

namespace ui {

QStringList ProgramSettings::RecentPresets() const {
  if (!settings_) return recent_;
  // Only plain, absolute paths, each once: a hand-edited file may hold anything.
  QStringList paths;
  for (const QString& p : Value("presets/recent").toStringList()) {
    const bool plain = std::none_of(p.begin(), p.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (plain && QFileInfo(p).isAbsolute() && !paths.contains(p) && paths.size() < RecentLimit) paths << p;
  }
  return paths;
}

void ProgramSettings::SetRecent(const QStringList& paths) {
  // Cuts from the end, where the oldest are: with 8 remembered, a new preset makes 9 and the last
  // one drops out.
  recent_ = paths.mid(0, RecentLimit);
  if (settings_) SetValue("presets/recent", recent_);
}

void ProgramSettings::RememberPreset(const QString& path) {
  QStringList paths = RecentPresets();
  // Removed before it is prepended, so a preset used again moves to the front instead of appearing
  // twice. Paths are compared as exact text.
  paths.removeAll(path);
  paths.prepend(path);
  SetRecent(paths);
}

void ProgramSettings::ForgetPreset(const QString& path) {
  QStringList paths = RecentPresets();
  paths.removeAll(path);
  SetRecent(paths);
}

}  // namespace ui
