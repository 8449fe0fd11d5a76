// Creation of the program's state and windows, in the order each needs the one before.
#include "ui/Program.h"

#include <QAbstractButton>
#include <QComboBox>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

namespace ui {

Program::Program(core::ISerialPort& port, IDialogs& dialogs, ProgramOptions options)
    : Comm1(port), dialogs(dialogs), options(std::move(options)) {
  // The frame first: its creation sets the program-wide start values held above.
  form1 = std::make_unique<TForm1>(*this);
  linkControl = std::make_unique<core::LinkControl>(
      link, params, core::LinkTimers{frameTimer1, frameTimer2, linkTimer1, linkTimer2}, *form1);

  // The parameter window; its creation writes the equaliser defaults into every mode block.
  form2 = new TForm2(params);
  params.SetView(form2);
  form1->AddChild(form2, false);
  form2->OnSystemResetReconnect = [this] { linkControl->ConnectAction(); };
  form2->Pause = [this](int ms) { this->dialogs.Pause(ms); };
  QObject::connect(form2->RzButton13, &QAbstractButton::clicked, form2, [this] { linkControl->ConnectAction(); });
  QObject::connect(form2->RzButton14, &QAbstractButton::clicked, form2, [this] { linkControl->Disconnect1Click(); });
  // A pick by the user; the port check selects items itself and calls the handler directly.
  QObject::connect(form2->RzComboBox1, &QComboBox::activated, form2, [this] { linkControl->RzComboBox1Change(); });

  // The system window binds every editor to its address and shows the start image.
  form3 = new TForm3(*this);
  form1->AddChild(form3, true);
  // The system page's preset buttons run the system window's commands.
  QObject::connect(form2->RzButton11, &QAbstractButton::clicked, form3, [this] { form3->RzButton11Click(); });
  QObject::connect(form2->RzButton12, &QAbstractButton::clicked, form3, [this] { form3->RzButton12Click(); });
  form2->BindControlAddresses();
  params.RefreshView(0);

  // The link window.
  form4 = new TForm4();
  form1->AddChild(form4, false);
  linkControl->FormCreate();
  QObject::connect(form4->Button1, &QPushButton::clicked, form4, [this] { linkControl->Button1Click(); });

  frameTimer1.SetOnTick([this] { linkControl->DownloadTick(); });
  frameTimer2.SetOnTick([this] { linkControl->UploadTick(); });
  linkTimer1.SetOnTick([this] { linkControl->PortCheckTick(); });
  linkTimer2.SetOnTick([this] { linkControl->PresenceProbeTick(); });

  Comm1.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { Comm1ReceiveData(b, n); });
}

Program::~Program() {
  Comm1.SetOnReceiveData(nullptr);
  params.SetView(nullptr);
  frameTimer1.Stop();
  frameTimer2.Stop();
  linkTimer1.Stop();
  linkTimer2.Stop();
  form1.reset();  // takes the child windows with it
}

void Program::Show() { form1->showMaximized(); }

void Program::ShowBilingualMessage(const QString& chinese, const QString& english, bool inEnglish) {
  dialogs.Message(form1.get(), inEnglish ? english : chinese, QStringLiteral("Audio Effect"), MessageKind::Information);
}

QComboBox* Program::PortBox() const { return form2->RzComboBox1; }
QComboBox* Program::BaudBox() const { return form2->RzComboBox2; }

void Program::Comm1ReceiveData(const std::uint8_t* buffer, std::uint16_t length) {
  form3->ShowDelivery(buffer, length);
  link.ReceiveData(buffer, length);
}

}  // namespace ui
