// The program following serial adapters as they are plugged in and pulled out.
#include <QComboBox>

#include "ui/platform/HotPlug.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/Program.h"

namespace ui {

void Program::WatchHotPlug(HotPlugMonitor& monitor) {
  // A pulled adapter needs nothing here: its port fails at once and the link goes off-line.
  QObject::connect(&monitor, &HotPlugMonitor::AdapterRemoved, mainFrame_.get(),
                   [this](const core::AdapterEvent& adapter) { replug_.OnRemoved(adapter); });
  QObject::connect(&monitor, &HotPlugMonitor::AdapterAdded, mainFrame_.get(), [this](const core::AdapterEvent& adapter) {
    const std::string again = replug_.OnAdded(adapter);
    QComboBox* box = PortBox();
    const QString name = QString::fromStdString(again.empty() ? adapter.device : again);
    if (box->findText(name) < 0) box->addItem(name);
    // Only when nothing else uses the link: a port check, a transfer or another link on-line
    // goes on undisturbed.
    const bool busy = link_.LinkState == core::LinkOnline || downloadTimer_.IsActive() || uploadTimer_.IsActive() ||
                      portCheckTimer_.IsActive();
    if (again.empty() || busy) return;
    box->setCurrentIndex(box->findText(name));
    LocalLinkAction();
    session_->Connect();  // the download, and the off-line edits' question, as for any connect
    mainFrame_->RefreshStatusBar();
  });
}

}  // namespace ui
