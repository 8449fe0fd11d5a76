// Message boxes, file dialogs and pauses over Qt.
#include "ui/platform/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace ui {

void QtDialogs::Message(QWidget* owner, const QString& text, const QString& title, MessageKind kind) {
  const auto icon = kind == MessageKind::Error     ? QMessageBox::Critical
                    : kind == MessageKind::Warning ? QMessageBox::Warning
                                                   : QMessageBox::Information;
  QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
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

QString QtDialogs::OpenFileName(QWidget* owner, const QString& filter) {
  return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

QString QtDialogs::SaveFileName(QWidget* owner, const QString& filter) {
  return QFileDialog::getSaveFileName(owner, QString(), QString(), filter);
}

void QtDialogs::Pause(int ms) {
  // Deliberately blocking: the link relies on nothing else running during these short waits.
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace ui
