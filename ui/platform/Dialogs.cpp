// Message boxes, file dialogs and pauses over Qt.
#include "ui/platform/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QThread>

#include "core/Bilingual.h"
#include "ui/platform/Settings.h"

namespace ui {

QtDialogs::QtDialogs() { SetEnglish(false); }

QtDialogs::~QtDialogs() {
  if (qtChinese_) QCoreApplication::removeTranslator(qtChinese_.get());
}

// Qt's buttons ("Yes", "Cancel") and its own file dialog follow the program's language, where
// the system has Qt's Chinese translation (Debian: qt6-translations-l10n).
void QtDialogs::SetEnglish(bool english) {
  english_ = english;
  if (english && qtChinese_) {
    QCoreApplication::removeTranslator(qtChinese_.get());
    qtChinese_.reset();
  } else if (!english && !qtChinese_) {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
      qtChinese_ = std::move(translator);
  }
}

void QtDialogs::Message(QWidget* owner, const QString& text, const QString& title, MessageKind kind) {
  MessageWithDetail(owner, text, title, kind, {});
}

void QtDialogs::MessageWithDetail(QWidget* owner, const QString& text, const QString& title, MessageKind kind,
                                  const QString& detail) {
  const auto icon = kind == MessageKind::Error     ? QMessageBox::Critical
                    : kind == MessageKind::Warning ? QMessageBox::Warning
                                                   : QMessageBox::Information;
  QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
  if (!detail.isEmpty()) box.setDetailedText(detail);
  box.exec();
}

void QtDialogs::Notify(QWidget* owner, const QString& text, const QString& title) {
  auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

bool QtDialogs::AskYesNo(QWidget* owner, const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
  return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::StartFolder() const { return settings_ ? settings_->PresetFolder() : QString(); }

void QtDialogs::Remember(const QString& chosen) {
  if (settings_ && !chosen.isEmpty()) settings_->SetPresetFolder(QFileInfo(chosen).absolutePath());
}

namespace {
const core::Bilingual<QString> LoadCaption{QStringLiteral("导入预设"), QStringLiteral("Load a preset")};
const core::Bilingual<QString> SaveCaption{QStringLiteral("保存预设"), QStringLiteral("Save the settings as a preset")};
}  // namespace

// The platform's own file dialogs where it has them (QFileDialog uses them unless told not to),
// opening in the folder of the last preset.
QString QtDialogs::OpenFileName(QWidget* owner, const QString& filter) {
  const QString chosen = QFileDialog::getOpenFileName(owner, LoadCaption.In(english_), StartFolder(), filter);
  Remember(chosen);
  return chosen;
}

QString QtDialogs::SaveFileName(QWidget* owner, const QString& filter) {
  const QString chosen = QFileDialog::getSaveFileName(owner, SaveCaption.In(english_), StartFolder(), filter);
  Remember(chosen);
  return chosen;
}

void QtDialogs::Pause(int ms) {
  // Deliberately blocking: the link relies on nothing else running during these short waits.
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace ui
