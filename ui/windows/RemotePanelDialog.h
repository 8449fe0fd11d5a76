// The remote panel's window: start or stop serving the panel, on this machine only or on the
// network, and the address to open on a phone, as text and as a QR code.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ui {

// A QR code's modules (true: dark), rows of equal length, as a black-on-white image with
// `side` pixels per module and the four-module quiet zone readers need around it.
QImage QrImage(const std::vector<std::vector<bool>>& modules, int side);

struct RemotePanelState {
  bool serving = false;
  bool network = false;   // serving beyond this machine (with a token)
  quint16 port = 8521;
  QString url;            // what to open, token included; "" when not serving
  QString error;          // why the last start failed
  int clients = 0;
  std::vector<std::vector<bool>> qr;  // the url's QR code; empty when not serving
};

class RemotePanelDialog : public QDialog {
  Q_OBJECT
 public:
  explicit RemotePanelDialog(QWidget* parent = nullptr);

  void ShowState(const RemotePanelState& state);
  void SetEnglish(bool english);

 signals:
  void StartAsked(bool network, quint16 port);
  void StopAsked();

 private:
  void Retranslate();

  bool english_ = false;
  RemotePanelState state_;
  QCheckBox* networkBox_;
  QSpinBox* portBox_;
  QLabel* portLabel_;
  QPushButton* startButton_;
  QLineEdit* urlEdit_;
  QPushButton* copyButton_;
  QLabel* qrLabel_;
  QLabel* statusLabel_;
};

}  // namespace ui
