/*
 * Creates the widgets of the parameter window at fixed pixel positions and registers the controls
 * by name, so that other code can find them. Build runs the area builders in stacking order; these
 * go through row builders (stepper, compressor, on/off, volume) down to the small Add functions,
 * which create and place single widgets. A parameter address is the key throughout: Def turns it
 * into its catalogue entry, which supplies range and label texts, and IdsOf supplies the widget
 * names. Labels are measured in the window's font while building, so that font must be set before
 * Build runs. Equaliser columns are also handed to equaliser_, and value kinds and button values
 * to bindings_.
 */
#include "ui/windows/ParameterPages.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "ui/widgets/CachedPanelStyle.h"
#include "ui/widgets/KeyScale.h"
#include "ui/widgets/PortComboBox.h"
#include "ui/widgets/ProgramStyle.h"
#include "ui/windows/EqualiserPanel.h"
#include "ui/windows/ParameterWindow.h"

namespace ui {

namespace {

// Height of the stepper rows' edits; AddStepper copies it from the edit, so arrows and edit stay
// equally high.
constexpr int RowHeight = 21;
constexpr int StepperWidth = 17;
// Sliders and boxes are at least this high (a vertical slider this wide): a target of 24 pixels.
constexpr int TargetSide = 24;

// The address must exist in the catalogue. Q_ASSERT checks this only in builds with asserts
// enabled, so a new address in one of the builders below needs its catalogue entry first.
const core::ParamDef& Def(std::uint16_t address) {
  const core::ParamDef* def = core::FindParam(address);
  Q_ASSERT(def);
  return *def;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Room for the longer of a label's two texts in the window's font: each language must fit.
int TextRoom(const QWidget* window, const QString& a, const QString& b) {
  // The 2 pixels are slack beyond the measured advance. Both texts are measured because the label
  // keeps this size when the shown language changes.
  const QFontMetrics metrics(window->font());
  return std::max(metrics.horizontalAdvance(a), metrics.horizontalAdvance(b)) + 2;
}

// Width an edit needs to show the widest text of a parameter's values: the text, two pixels
// each side inside the frame (QLineEdit's own margin) and the frame.
int ValueRoom(const QWidget* window, const core::ParamDef& def) {
  const QFontMetrics metrics(window->font());
  int widest = 0;
  // Limits the number of texts formatted: a range of up to 799 steps is measured value by value, a
  // wider one is sampled. For 0 to 2000 the step is 5, which gives 401 texts. The lower bound of 1
  // keeps the loop moving when the range is narrower than 400.
  const int step = std::max(1, (def.max - def.min) / 400);
  for (int v = def.min; v <= def.max; v += step)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(core::FormatValue(def, v))));
  // 4 is the two pixels on each side; the frame width comes from the window's style and counts
  // twice, left and right.
  return widest + 4 + 2 * window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

// Look of the equaliser band columns, shared by all four equaliser boxes.
constexpr int EqFirstColumn = 64;
// The pitch is 3 pixels more than an edit is wide. The last of 10 bands ends at 64 + 9 * 51 + 48 =
// 571 in a box 584 wide, and the last of 15 at 826 in a box 836 wide; a wider pitch needs wider
// boxes.
constexpr int EqColumnWidth = 51;
constexpr int EqEditWidth = 48;
// The rows from here down are stacked with gaps of 2 to 4 pixels: gain edit 18 to 38, slider 40 to
// 190, frequency 194 to 214, Q 216 to 236, bypass from 238. Changing one height means moving the
// rows below it.
constexpr int EqGainEditY = 18;
constexpr int EqSliderY = 40;
constexpr int EqSliderHeight = 150;
constexpr int EqFreqEditY = 194;
constexpr int EqQEditY = 216;
constexpr int EqBypassY = 240;

// A tab widget lays out its tab row and pages again on every page change (the page shown
// invalidates the page stack) and repaints itself whole, the new page a second time. Its
// geometry depends only on its size and its tab row's size, so a relayout is let through only
// when one of them changed.
class StableTabLayout : public QObject {
 public:
  // The tab widget is the parent, so it deletes the filter with itself and callers need not keep
  // the pointer.
  explicit StableTabLayout(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) { tabs->installEventFilter(this); }

  // Returning true swallows the layout request and false passes it on to the tab widget. Requests
  // for other objects and events of other types pass untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != tabs_ || event->type() != QEvent::LayoutRequest) return false;
    const QSize size = tabs_->size();
    // isVisibleTo also gives the right answer while the window itself is not shown yet. With a
    // hidden tab row, as in the function strip, the row counts as an empty size and only the
    // widget's own size matters.
    const QSize row = tabs_->tabBar()->isVisibleTo(tabs_) ? tabs_->tabBar()->sizeHint() : QSize();
    if (size == size_ && row == row_) return true;
    size_ = size;
    row_ = row;
    return false;
  }

 private:
  QTabWidget* tabs_;
  // Both start as invalid sizes, which no real widget size equals, so the first layout request
  // gets through.
  QSize size_, row_;
};

// A channel page: its own colour, painted by itself rather than as an opaque background. A
// page that counts as opaque is painted once on its own when it comes into view and once more
// under its controls, which the page stack marks for painting one by one.
class TabSheet : public QWidget {
 public:
  // The colour goes into the palette, from which paintEvent reads it back. Leaving
  // autoFillBackground off is what keeps the page from counting as opaque.
  explicit TabSheet(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // Fills just the exposed rectangle, so a small update does not repaint the whole page.
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
  }
};

// The channel tab row with the focus ring round its current tab: its style sheet draws the tabs
// without the application's style, so the ring is drawn here.
class RingTabBar : public QTabBar {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QTabBar::paintEvent(event);
    // The ring goes on after the base class has painted, or the tabs would cover it. The index is
    // -1 while the bar has no tabs, and there is no rectangle to frame then.
    if (!hasFocus() || currentIndex() < 0) return;
    QPainter painter(this);
    DrawFocusRing(&painter, tabRect(currentIndex()));
  }
  void focusInEvent(QFocusEvent* event) override {
    QTabBar::focusInEvent(event);
    // Requests a repaint so that the ring appears at once; focusOutEvent does the same to remove
    // it.
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QTabBar::focusOutEvent(event);
    update();
  }
};

class ChannelTabs : public QTabWidget {
 public:
  // setTabBar is protected in QTabWidget, hence this subclass. It must run before the first tab is
  // added, which the constructor guarantees, and the tab widget takes ownership of the bar.
  explicit ChannelTabs(QWidget* parent) : QTabWidget(parent) { setTabBar(new RingTabBar); }
};

}  // namespace

template <class T>
T* ParameterPages::Register(T* widget, const std::string& name) {
  widget->setObjectName(Q(name));
  // A name used twice leaves the later widget in the map, so names must be unique across the
  // areas. Ownership is not touched here: the widget's parent deletes it, and the map holds a
  // plain pointer.
  controls_[name] = widget;
  return widget;
}

HintLabel* ParameterPages::AddLabel(QWidget* parent, const QString& caption, const QString& hint, int x, int y,
                                     int width) {
  auto* label = new HintLabel(caption, hint, parent);
  label->move(x, y);
  // A given width is a minimum, not a fixed size: with width 30 and a longer text measuring 41,
  // the label becomes 43 wide. Without a width the caption's size hint takes its place. Callers
  // that place something to the right must read the resulting geometry or leave room.
  label->resize(std::max(width > 0 ? width : label->sizeHint().width(), TextRoom(&window_, caption, hint)),
                label->sizeHint().height());
  return label;
}

HintLabel* ParameterPages::AddRowLabel(QWidget* parent, const core::ParamDef& def, int x, int y, int width) {
  // The 3 pixels lower the text towards the middle of a 21 pixel row. Callers with other row
  // heights correct y before the call: compressor rows pass y - 3, on/off rows y + 1.
  HintLabel* label = AddLabel(parent, Q(def.label.chinese), Q(def.label.english), x, y + 3, width);
  // Takes the first control name, so the parameter must have at least one. The label gets an
  // object name derived from it but does not enter the controls map.
  const std::string& control = IdsOf(def).controls.front();
  label->setObjectName(Q("Label" + control));
  return label;
}

HintGroupBox* ParameterPages::AddBox(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                                      const QRect& geometry) {
  auto* box = Register(new HintGroupBox(caption, hint, parent), name);
  box->setGeometry(geometry);
  return box;
}

HintEdit* ParameterPages::AddEdit(QWidget* parent, const std::string& name, const QString& text, const QRect& geometry,
                                   bool readOnly) {
  auto* edit = Register(new HintEdit(text, parent), name);
  edit->setGeometry(geometry);
  edit->setReadOnly(readOnly);
  return edit;
}

Stepper* ParameterPages::AddStepper(QWidget* parent, const core::ParamDef& def, HintEdit* edit) {
  auto* stepper = Register(new Stepper(parent), IdsOf(def).controls.front());
  // Range first, then position, so that the start value is set within the parameter's own limits.
  stepper->SetRange(def.min, def.max);
  stepper->SetPosition(def.min);
  stepper->Associate = edit;
  // QRect::right() is the last pixel inside the rectangle, so + 1 puts the arrows flush against
  // the edit: an edit at x 54 of width 56 ends at 109 and the arrows start at 110. The edit must
  // have its final geometry before this call.
  stepper->move(edit->geometry().right() + 1, edit->y());
  stepper->setFixedSize(StepperWidth, edit->height());
  return stepper;
}

TrackBar* ParameterPages::AddSlider(QWidget* parent, const core::ParamDef& def, const QRect& geometry,
                                     int designPosition) {
  auto* slider = Register(new TrackBar(Qt::Horizontal, parent), IdsOf(def).controls.front());
  slider->setGeometry(geometry);
  // The range has to come before the value, because a slider clamps a value to the range it has at
  // that moment.
  slider->setRange(def.min, def.max);
  slider->setValue(designPosition);
  return slider;
}

ColorButton* ParameterPages::AddButton(QWidget* parent, const std::string& name, const QString& caption,
                                        const QString& hint, const QRect& geometry) {
  auto* button = Register(new ColorButton(caption, parent), name);
  button->setHint(hint);
  button->setGeometry(geometry);
  return button;
}

ColorButton* ParameterPages::AddPhaseButton(QWidget* parent, const core::ParamDef& def, int x, int y) {
  ColorButton* button =
      AddButton(parent, IdsOf(def).controls.front(), core::PhaseNormalCaption, {}, QRect(x, y, 25, 17));
  // The button starts with the normal-phase caption, and lime is the colour that goes with it.
  button->SetColor(ColorButton::Lime());
  return button;
}

// Label, display edit and arrows on one row.
int ParameterPages::BuildStepperRow(QWidget* box, std::uint16_t address, int x, int y, int labelWidth, int editWidth) {
  const core::ParamDef& def = Def(address);
  // A labelWidth of 0 means a row without a label, as in the output grid of the music page; the
  // edit then starts 2 pixels right of x.
  if (labelWidth > 0) {
    // A longer text takes its room from the edit, as far as the widest value leaves it.
    const int grow = TextRoom(&window_, Q(def.label.chinese), Q(def.label.english)) - labelWidth;
    if (grow > 0) {
      labelWidth += grow;
      // Example: label 48, edit 56, text room 58 and value room 50. The label grows by 10, the
      // edit gives up 6, and the row ends 4 pixels further right. The inner max keeps an edit that
      // is already narrower than its value room from being changed.
      editWidth -= std::min(grow, std::max(0, editWidth - ValueRoom(&window_, def)));
    }
    AddRowLabel(box, def, x, y, labelWidth);
  }
  HintEdit* edit =
      AddEdit(box, IdsOf(def).displays.front(), {}, QRect(x + labelWidth + 2, y, editWidth, RowHeight), true);
  // The right edge returned is the arrows' last pixel. A second control on the same row has to
  // start after it, since the row may have grown.
  return AddStepper(box, def, edit)->geometry().right();
}

void ParameterPages::BuildModeRow(QWidget* box, std::uint16_t address, int x, int y, int labelWidth, int editWidth) {
  // The right edge is dropped because nothing is placed to the right of a mode row.
  BuildStepperRow(box, address, x, y, labelWidth, editWidth);
}

// A compressor slider: its label with the value label at the label's right, the slider below.
void ParameterPages::BuildCompressorRow(QWidget* box, std::uint16_t address, int x, int y, int width) {
  const core::ParamDef& def = Def(address);
  // Three fifths of the width go to the label unless a text needs more: for width 156 that is 93,
  // which leaves 59 for the value after a gap of 4.
  const int labelWidth = std::max(width * 3 / 5, TextRoom(&window_, Q(def.label.chinese), Q(def.label.english)));
  AddRowLabel(box, def, x, y - 3, labelWidth);
  // Design texts until the slider first moves.
  static const char* const DesignTexts[] = {"-60dB", "0.5ms", "x2", "0%"};
  // 31 is 0x1F and 46 is 0x2E, the low bytes of the first compressor addresses 0x011F (music) and
  // 0x022E (microphone). The four consecutive addresses of each page so give rows 0 to 3. An
  // address must not lie below its group's base, since % keeps the minus sign and the index would
  // be negative.
  const int row = (def.offset() - (def.group() == core::MusicGroup ? 31 : 46)) % 4;
  auto* value = Register(new QLabel(DesignTexts[row], box), IdsOf(def).displays.front());
  value->setGeometry(x + labelWidth + 4, y, width - labelWidth - 4, 15);
  AddSlider(box, def, QRect(x, y + 15, width, TargetSide), 0);
}

void ParameterPages::BuildOnOffRow(QWidget* box, std::uint16_t address, int x, int y, int labelWidth) {
  const core::ParamDef& def = Def(address);
  AddRowLabel(box, def, x, y + 1, labelWidth);
  // Control name 0 belongs to the off button and name 1 to the on button, so the parameter must
  // have two names in this order. SetStandsFor below ties the same order to the values 0 and 1.
  ColorButton* off = AddButton(box, IdsOf(def).controls[0], core::OffCaption, {}, QRect(x + labelWidth, y, 57, 24));
  ColorButton* on = AddButton(box, IdsOf(def).controls[1], core::OnCaption, {}, QRect(x + labelWidth + 57, y, 57, 24));
  bindings_.SetStandsFor(off, 0);
  bindings_.SetStandsFor(on, 1);
  // The row starts as off: lime marks the active button, gray the other.
  off->SetColor(ColorButton::Lime());
  on->SetColor(ColorButton::Gray());
}

// Start and limit volumes of the system page: label, slider, number box.
void ParameterPages::BuildVolumeRow(QWidget* box, std::uint16_t address, int x, int y, int labelWidth) {
  const core::ParamDef& def = Def(address);
  AddRowLabel(box, def, x, y, labelWidth);
  // The slider is 24 high and the edit 21, so starting one pixel higher keeps them centred on each
  // other.
  AddSlider(box, def, QRect(x + labelWidth, y - 1, 170, TargetSide), 0);
  AddEdit(box, IdsOf(def).displays.front(), "0", QRect(x + labelWidth + 176, y, 40, RowHeight), true);
}

// Band columns firstBand .. firstBand + bandCount - 1 of equaliser eq (bands counted from 1),
// with the row labels and the gain scale at the box's left edge.
void ParameterPages::BuildEqualiser(QWidget* box, int eq, int firstBand, int bandCount) {
  HintLabel* rowLabels[] = {
      AddLabel(box, "增益", "Gain", 4, EqGainEditY + 3, 30), AddLabel(box, "频率", "Fre", 4, EqFreqEditY + 3, 30),
      AddLabel(box, "Q值", "Q", 4, EqQEditY + 3, 30), AddLabel(box, "直通", "Bypass", 4, EqBypassY + 3, 30)};
  static const char* const Scale[] = {"+12", "+9", "+6", "+3", "+0", "-3", "-6", "-9", "-12"};
  // The handle's centre runs from 7 pixels below the slider's top to 7 above its bottom, 136
  // pixels, which puts the nine marks 17 apart. A mark is 14 high and centred on its position: +12
  // at 47, +0 at 115, the slider's middle, and -12 at 183.
  const int travel = EqSliderHeight - 14;  // between the handle's centres at both ends
  for (int i = 0; i < 9; ++i) {
    HintLabel* mark = AddLabel(box, Scale[i], Scale[i], 34, EqSliderY + 7 + travel * i / 8 - 7, 26);
    mark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mark->setFixedHeight(14);
  }

  QFont editFont = window_.font();
  editFont.setPixelSize(10);
  const auto bands = core::EqBands(eq);
  for (int i = 0; i < bandCount; ++i) {
    // firstBand counts from 1 and the array from 0. The second effect box passes 6 and so reads
    // entries 5 to 9; firstBand - 1 + bandCount must not exceed the number of bands of eq.
    const core::EqBand& band = bands[static_cast<std::size_t>(firstBand - 1 + i)];
    const int x = EqFirstColumn + i * EqColumnWidth;

    HintEdit* gain = AddEdit(box, IdsOf(band).gainEdit, "0.0dB", QRect(x, EqGainEditY, EqEditWidth, 20), false);
    bindings_.SetEditKind(gain, core::EqValue::Gain);
    auto* slider = Register(new TrackBar(Qt::Vertical, box), IdsOf(band).gainSlider);
    // Centres the 24 pixel slider under the 48 pixel edit, 12 pixels in from each side.
    slider->setGeometry(x + (EqEditWidth - TargetSide) / 2, EqSliderY, TargetSide, EqSliderHeight);
    slider->setRange(0, core::GainMax);
    slider->setTickInterval(30);
    slider->setTickPosition(QSlider::TicksLeft);
    HintEdit* freq = AddEdit(box, IdsOf(band).freqEdit, "1000Hz", QRect(x, EqFreqEditY, EqEditWidth, 20), false);
    bindings_.SetEditKind(freq, core::EqValue::Freq);
    // Gain and frequency texts such as "+12.0dB" are long for a 48 pixel edit, so these two get
    // the 10 pixel font; the Q edit is created afterwards and keeps its own.
    for (HintEdit* edit : {gain, freq}) edit->setFont(editFont);
    HintEdit* q = AddEdit(box, IdsOf(band).qEdit, "1.0", QRect(x, EqQEditY, EqEditWidth, 20), false);
    bindings_.SetEditKind(q, core::EqValue::Q);
    auto* bypass = Register(new HintCheckBox(Q(band.bypassCaption), box), IdsOf(band).bypassBox);
    bypass->setGeometry(x + 2, EqBypassY - 2, EqColumnWidth - 2, TargetSide);

    // The band is passed counted from 0. Both effect boxes use eq 2, so it is the band number and
    // not the column index that tells their columns apart.
    equaliser_.AddColumn(eq, band.band - 1, {slider, gain, freq, q, bypass});
    // A QLabel has one buddy, so the row labels point at the box's first column. firstColumn must
    // keep the order of rowLabels: gain, frequency, Q, bypass.
    if (i == 0) {
      const std::array<QWidget*, 4> firstColumn{gain, freq, q, bypass};
      for (std::size_t row = 0; row < firstColumn.size(); ++row) rowLabels[row]->setBuddy(firstColumn[row]);
    }
  }
}

void ParameterPages::BuildTabRow() {
  struct Channel {
    const char* nameBox;
    core::Bilingual<const char*> text;
    std::uint16_t volume;
  };
  static constexpr Channel Channels[] = {{"RzEdit105", {"音乐", "Music"}, 0x000E},
                                         {"RzEdit107", {"话筒", "Mic"}, 0x0011},
                                         {"RzEdit109", {"效果", "Effect"}, 0x0014}};
  // Starts right of the four tabs, which take 4 * 110 = 440 pixels. A channel uses 180 pixels of
  // its 196 pixel step, so the last one ends at 844 + 180 = 1024.
  int x = 452;
  for (const Channel& c : Channels) {
    // The parent is the window and not a channel page, so these volumes stay in view whichever
    // page is shown.
    HintEdit* name = AddEdit(&window_, c.nameBox, c.text.chinese, QRect(x, 2, 38, RowHeight), true);
    name->setHint(c.text.english);
    const core::ParamDef& def = Def(c.volume);
    AddSlider(&window_, def, QRect(x + 40, 1, 108, TargetSide), 0);
    AddEdit(&window_, IdsOf(def).displays.front(), "0", QRect(x + 150, 2, 30, RowHeight), true);
    x += 196;
  }
}

void ParameterPages::BuildMusicPage(QWidget* page) {
  BuildEqualiser(AddBox(page, "RzGroupBox1", "Music-PEQ", "Music-PEQ", QRect(2, 2, 584, 273)), 0, 1, 10);

  HintGroupBox* top = AddBox(page, "RzGroupBox19", {}, {}, QRect(588, 2, 272, 84));
  const int noiseGateEnd = BuildStepperRow(top, 0x0123, 4, 8, 48, 56);       // Noise Gate
  // At the planned widths the first row ends at 126 and this one starts at 134. If the first row
  // ends at 136 because its label grew, this one moves to 142.
  BuildStepperRow(top, 0x011E, std::max(134, noiseGateEnd + 6), 8, 48, 56);  // HPF, on the same row
  const core::ParamDef& balance = Def(0x0124);
  AddRowLabel(top, balance, 4, 34, 70);
  AddLabel(top, "L:", "L:", 80, 37);
  // Balance has two display names, left first, and both labels start at 50 to match the slider's
  // start position of 50 below.
  Register(new QLabel("50", top), IdsOf(balance).displays[0])->setGeometry(94, 37, 30, 16);
  AddLabel(top, "R:", "R:", 214, 37);
  Register(new QLabel("50", top), IdsOf(balance).displays[1])->setGeometry(228, 37, 30, 16);
  AddSlider(top, balance, QRect(4, 55, 262, TargetSide), 50);

  HintGroupBox* outs = AddBox(page, "RzGroupBox7", {}, {}, QRect(588, 88, 272, 78));
  static const char* const Columns[][2] = {{"低音", "Bass"}, {"中音", "Mid"}, {"高音", "Treble"}};
  static const char* const Rows[][2] = {{"左右输出", "L/R out"}, {"中置输出", "CEN Out"}};
  // Columns 72 pixels apart; the edits wide enough for "+12.0dB", the row labels for their texts.
  int rowLabelWidth = 0;
  for (const auto& row : Rows) rowLabelWidth = std::max(rowLabelWidth, TextRoom(&window_, row[0], row[1]));
  // The grid starts after the widest row label. BuildStepperRow adds another 2 pixels before the
  // edit, which is why the column labels stand at gridLeft + 2.
  const int gridLeft = 4 + rowLabelWidth + 2;
  // 0x0125 stands in for the six grid parameters when measuring. At the minimum of 52, edit and
  // arrows take 69 of the 72 pixels of a column.
  const int gridEdit = std::max(52, ValueRoom(&window_, Def(0x0125)));
  HintLabel* columnLabels[3];
  for (int c = 0; c < 3; ++c)
    columnLabels[c] = AddLabel(outs, Columns[c][0], Columns[c][1], gridLeft + 2 + c * 72, 8);
  // Addresses run row by row, 0x0125 to 0x0127 for the first row and 0x0128 to 0x012A for the
  // second, so the formula 3 * r + c relies on them being consecutive.
  for (int r = 0; r < 2; ++r) {
    HintLabel* rowLabel = AddLabel(outs, Rows[r][0], Rows[r][1], 4, 29 + r * 24, rowLabelWidth);
    for (int c = 0; c < 3; ++c)
      BuildStepperRow(outs, static_cast<std::uint16_t>(0x0125 + 3 * r + c), gridLeft + c * 72, 26 + r * 24, 0,
                      gridEdit);
    // A label names one control: the row's first, and the first row's of each column.
    rowLabel->setBuddy(window_.Control(IdsOf(Def(static_cast<std::uint16_t>(0x0125 + 3 * r))).controls.front()));
  }
  // Has to follow the grid loop, because the controls looked up by name are created there.
  for (int c = 0; c < 3; ++c)
    columnLabels[c]->setBuddy(window_.Control(IdsOf(Def(static_cast<std::uint16_t>(0x0125 + c))).controls.front()));

  HintGroupBox* sub = AddBox(page, "RzGroupBox8", {}, {}, QRect(588, 170, 272, 104));
  int y = 8;
  for (std::uint16_t address : {0x012F, 0x0130, 0x0131, 0x0132}) {
    BuildStepperRow(sub, address, 4, y, 150, 72);
    y += 23;
  }

  HintGroupBox* center = AddBox(page, "RzGroupBox9", {}, {}, QRect(862, 2, 166, 80));
  y = 6;
  for (std::uint16_t address : {0x012B, 0x012C, 0x012D}) {
    BuildStepperRow(center, address, 4, y, 76, 50);
    y += 24;
  }

  HintGroupBox* comp = AddBox(page, "RzGroupBox6", {}, {}, QRect(862, 84, 166, 190));
  // Rows are 45 apart and 39 high (15 for the label, 24 for the slider), so the last ends at 182
  // in a box 190 high.
  for (int i = 0; i < 4; ++i) BuildCompressorRow(comp, static_cast<std::uint16_t>(0x011F + i), 4, 8 + 45 * i, 156);
}

void ParameterPages::BuildMicPage(QWidget* page) {
  BuildEqualiser(AddBox(page, "RzGroupBox2", "Mic-EQ", "Mic-EQ", QRect(2, 2, 836, 271)), 1, 1, 15);

  HintGroupBox* top = AddBox(page, "RzGroupBox10", {}, {}, QRect(840, 2, 188, 84));
  int y = 6;
  // Listed in display order, not address order: 0x022D comes last here, and the compressor below
  // continues with 0x022E.
  for (std::uint16_t address : {0x0232, 0x0233, 0x022D}) {
    BuildStepperRow(top, address, 4, y, 80, 66);
    y += 25;
  }
  HintGroupBox* comp = AddBox(page, "RzGroupBox5", {}, {}, QRect(840, 88, 188, 186));
  for (int i = 0; i < 4; ++i) BuildCompressorRow(comp, static_cast<std::uint16_t>(0x022E + i), 4, 8 + 44 * i, 178);
}

void ParameterPages::BuildEffectPage(QWidget* page) {
  // The two effect equaliser boxes are kept in the window, unlike the other boxes, which are only
  // registered by name. Together they show the ten bands of equaliser 2, five in each.
  window_.effectEqBoxA = AddBox(page, "RzGroupBox3", "ECHO-A-PEQ", "ECHO-A-PEQ", QRect(2, 2, 322, 273));
  BuildEqualiser(window_.effectEqBoxA, 2, 1, 5);
  window_.effectEqBoxB = AddBox(page, "RzGroupBox4", "ECHO-B-PEQ", "ECHO-B-PEQ", QRect(326, 2, 322, 273));
  BuildEqualiser(window_.effectEqBoxB, 2, 6, 5);

  HintGroupBox* a = AddBox(page, "RzGroupBox11", "ECHO-A", "ECHO-A", QRect(650, 2, 186, 100));
  int y = 20;
  for (std::uint16_t address : {0x031E, 0x031F, 0x0320}) {
    BuildStepperRow(a, address, 4, y, 62, 70);
    y += 26;
  }
  HintGroupBox* b = AddBox(page, "RzGroupBox12", "ECHO-B", "ECHO-B", QRect(650, 104, 186, 171));
  y = 20;
  for (std::uint16_t address : {0x0321, 0x0322, 0x0323, 0x0324, 0x0325}) {
    BuildStepperRow(b, address, 4, y, 72, 70);
    y += 29;
  }
  HintGroupBox* rev = AddBox(page, "RzGroupBox13", "REV", "REV", QRect(838, 2, 190, 273));
  y = 22;
  for (std::uint16_t address : {0x0326, 0x0327, 0x0328, 0x0329, 0x032A, 0x032B, 0x032C}) {
    BuildStepperRow(rev, address, 4, y, 80, 70);
    y += 35;
  }
}

void ParameterPages::BuildSystemPage() {
  // A child of the window rather than of the fourth channel page, as it needs more height than a
  // page has. Starting at y 27 it leaves the tab row free, and it ends at 619, level with the
  // function strip's lower edge.
  window_.SystemPage = AddBox(&window_, "SystemPage", {}, {}, QRect(1, 27, 1030, 592));
  // Without a filled background the pages, chart and strip underneath would show through.
  window_.SystemPage->setAutoFillBackground(true);

  HintGroupBox* com = AddBox(window_.SystemPage, "RzGroupBox27", "端口设置", "Com Setting", QRect(10, 10, 300, 130));
  window_.portBox = Register(new PortComboBox(com), "RzComboBox1");
  for (int n = 1; n <= 20; ++n) window_.portBox->addItem(QString("COM%1").arg(n));
  window_.portBox->setGeometry(20, 34, 120, 24);
  window_.baudBox = Register(new QComboBox(com), "RzComboBox2");
  window_.baudBox->addItems({"9600", "14400", "19200", "38400", "57600", "115200", "128000"});
  window_.baudBox->setEditable(true);
  // On an editable combo box this changes only the text; the current index stays on the first
  // entry, 9600. Code that needs the rate must read the text.
  window_.baudBox->setCurrentText("57600");
  window_.baudBox->setGeometry(160, 34, 120, 24);
  window_.connectButton = AddButton(com, "RzButton13", "连接", "Connect", QRect(20, 80, 110, 28));
  window_.disconnectButton = AddButton(com, "RzButton14", "断开", "Disconnect", QRect(160, 80, 110, 28));

  HintGroupBox* modes = AddBox(window_.SystemPage, "RzGroupBox24", "模式控制", "Mode control", QRect(10, 150, 300, 150));
  int y = 34;
  for (std::uint16_t address : {0x001A, 0x001B, 0x001C}) {
    BuildModeRow(modes, address, 14, y, 120, 100);
    y += 36;
  }

  HintGroupBox* computer = AddBox(window_.SystemPage, "RzGroupBox26", "电脑", "Computer", QRect(10, 310, 300, 100));
  window_.loadPresetButton = AddButton(computer, "RzButton11", "导入", "Download", QRect(20, 40, 110, 30));
  window_.savePresetButton = AddButton(computer, "RzButton12", "保存", "Save to", QRect(160, 40, 110, 30));

  HintGroupBox* function = AddBox(window_.SystemPage, "RzGroupBox28", "功能参数", "Function", QRect(320, 10, 330, 290));
  y = 36;
  for (std::uint16_t address : {0x0004, 0x0005, 0x0006, 0x0007, 0x0008}) {
    BuildOnOffRow(function, address, 14, y, 120);
    y += 48;
  }

  HintGroupBox* volumes = AddBox(window_.SystemPage, "RzGroupBox25", "音量控制", "Volume Control", QRect(660, 10, 360, 330));
  y = 36;
  // The two addresses skipped here, 0x0011 and 0x0014, are channel volumes that BuildTabRow places
  // in the tab row.
  for (std::uint16_t address : {0x000F, 0x0010, 0x0012, 0x0013, 0x0015, 0x0016}) {
    BuildVolumeRow(volumes, address, 14, y, 120);
    y += 46;
  }
  window_.SystemPage->hide();
}

void ParameterPages::BuildFunctionStrip() {
  window_.functionPages = Register(new QTabWidget(&window_), "RzPageControl2");
  window_.functionPages->setStyle(CachedPanelStyle::Shared());
  window_.functionPages->setGeometry(0, 565, ParameterWindow::ClientWidth, 54);
  // With no tabs to click, the strip's page has to be changed by code.
  window_.functionPages->tabBar()->hide();
  new StableTabLayout(window_.functionPages);
  struct Page {
    const char* name;
    const char* title;
    const char* titleHint;
  };
  static constexpr Page Pages[] = {{"TabSheet4", "音乐功能参数", "Music parameters"},
                                   {"TabSheet5", "话筒功能参数", "Mic Parameters"},
                                   {"TabSheet6", "效果功能参数", "Effect parameters"}};
  QWidget* pages[3];
  for (int i = 0; i < 3; ++i) {
    pages[i] = Register(new QWidget, Pages[i].name);
    pages[i]->setProperty("hint", QString());
    window_.functionPages->addTab(pages[i], QString());
    // Between the equaliser buttons and the first box: a longer title takes a second line.
    HintLabel* title = AddLabel(pages[i], Pages[i].title, Pages[i].titleHint, 98, 17, 80);
    // The one-line height must be read before the word wrap and the new geometry below change the
    // label.
    const int line = title->height();
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Doubles the height around the same centre: with a line of 16 the label moves from 17 to 33
    // to 9 to 41, centre 25 both times. It also sets the width back to 80 if AddLabel made it
    // wider, so the title ends before the first box at 180.
    title->setGeometry(98, 17 + line / 2 - line, 80, 2 * line);
  }

  // Music: input, key, the two phases, the mode.
  HintGroupBox* input = AddBox(pages[0], "RzGroupBox14", {}, {}, QRect(180, 0, 250, 50));
  const core::ParamDef& inputDef = Def(0x0009);
  AddLabel(input, Q(inputDef.label.chinese), Q(inputDef.label.english), 6, 4);
  for (int i = 0; i < 4; ++i) {
    auto* radio = Register(new HintRadioButton(core::InputNames[static_cast<std::size_t>(i)], input),
                           IdsOf(inputDef).controls[static_cast<std::size_t>(i)]);
    radio->setGeometry(6 + 60 * i, 22, 58, TargetSide);
    bindings_.Bind(radio, inputDef.address);  // the form's own binding of the input buttons
    // Fills the array InputButtons() returns; its entries are null until this has run.
    inputButtons_[static_cast<std::size_t>(i)] = radio;
  }
  inputButtons_[0]->setChecked(true);

  HintGroupBox* key = AddBox(pages[0], "RzGroupBox15", {}, {}, QRect(434, 0, 230, 50));
  const core::ParamDef& keyDef = Def(0x000A);
  AddRowLabel(key, keyDef, 6, 14, 30);
  const int handleMargin = 6;
  // The scale gets the same x and width as the slider below it, and the handle margin insets its
  // marks from both ends. It takes no input and is not entered in the controls map.
  window_.keyScale = new KeyScale(handleMargin, key);
  window_.keyScale->setObjectName("KeyScale");
  window_.keyScale->setGeometry(38, 3, 186, 16);
  AddSlider(key, keyDef, QRect(38, 20, 186, 24), 5);

  HintGroupBox* phases = AddBox(pages[0], "RzGroupBox20", {}, {}, QRect(668, 0, 200, 50));
  // Each item is placed from the right edge of the one before it, but not left of its planned
  // position. At the planned widths the first label ends at 71, its button takes 73 to 97, the
  // second label 104 to 157 and its button 160 to 184. A longer text pushes the later items to the
  // right.
  const int subRight = AddRowLabel(phases, Def(0x0134), 6, 14, 66)->geometry().right();
  const int subButton = AddPhaseButton(phases, Def(0x0134), std::max(72, subRight + 2), 17)->geometry().right();
  const int cenRight = AddRowLabel(phases, Def(0x012E), std::max(104, subButton + 7), 14, 54)->geometry().right();
  AddPhaseButton(phases, Def(0x012E), std::max(160, cenRight + 2), 17);

  HintGroupBox* musicMode = AddBox(pages[0], "RzGroupBox18", {}, {}, QRect(872, 0, 154, 50));
  BuildModeRow(musicMode, 0x0017, 6, 14, 52, 72);

  // Microphone: phase and mode.
  HintGroupBox* micPhase = AddBox(pages[1], "RzGroupBox21", {}, {}, QRect(180, 0, 140, 50));
  AddRowLabel(micPhase, Def(0x0234), 6, 14, 60);
  AddPhaseButton(micPhase, Def(0x0234), 70, 17);
  HintGroupBox* micMode = AddBox(pages[1], "RzGroupBox16", {}, {}, QRect(324, 0, 154, 50));
  BuildModeRow(micMode, 0x0018, 6, 14, 52, 72);

  // Effect: the three phases under their column labels, and the mode.
  HintGroupBox* effectPhase = AddBox(pages[2], "RzGroupBox22", {}, {}, QRect(180, 0, 240, 50));
  AddLabel(effectPhase, "相位", "Phase", 6, 18, 36);
  int x = 48;
  for (std::uint16_t address : {0x032D, 0x032E, 0x032F}) {
    const core::ParamDef& def = Def(address);
    // AddRowLabel would lower the text by 3 pixels, too far for a caption above its button, so the
    // label is made directly and given the same kind of object name by hand.
    AddLabel(effectPhase, Q(def.label.chinese), Q(def.label.english), x, 2, 56)
        ->setObjectName(Q("Label" + IdsOf(def).controls.front()));
    AddPhaseButton(effectPhase, def, x + 8, 22);
    x += 64;
  }
  HintGroupBox* effectMode = AddBox(pages[2], "RzGroupBox17", {}, {}, QRect(424, 0, 154, 50));
  BuildModeRow(effectMode, 0x0019, 6, 14, 52, 72);

  // Over the strip's left end: the equaliser buttons.
  window_.eqResetButton = AddButton(&window_, "RzButton7", "EQ Reset", "EQ Reset", QRect(2, 566, 92, 17));
  // The window is the parent of these buttons too, so they stay when the strip changes pages. They
  // are created after the strip, as a later sibling lies above an earlier one.
  window_.eqBypassButton = AddButton(&window_, "RzButton22", "EQ Bypass", {}, QRect(2, 584, 92, 17));
  window_.eqBypassButtonB = AddButton(&window_, "RzButton23", "RVB-B Bypass", {}, QRect(2, 602, 92, 17));
  window_.eqBypassButtonB->hide();
}

void ParameterPages::Build(const std::function<void()>& buildChart) {
  // The order of the calls in this function is the stacking order, since the areas are siblings in
  // the window: channel pages, tab row, chart, function strip with its buttons, and the system
  // page on top. Moving a call can hide an area behind another.
  window_.channelTabs = Register(new ChannelTabs(&window_), "RzPageControl1");
  window_.channelTabs->setStyle(CachedPanelStyle::Shared());
  window_.channelTabs->setGeometry(0, 0, ParameterWindow::ClientWidth, 305);
  new StableTabLayout(window_.channelTabs);
  window_.channelTabs->tabBar()->setStyleSheet(
      // Black on olive reads at 5 : 1; white on olive did not reach 4.5 : 1.
      "QTabBar::tab { width: 110px; height: 25px; background: #808000; color: black; }"
      "QTabBar::tab:selected { background: #A6CAF0; color: black; }");
  struct Sheet {
    const char* name;
    core::Bilingual<const char*> text;
  };
  static constexpr Sheet Sheets[] = {{"TabSheet1", {"音乐", "Music"}},
                                     {"TabSheet2", {"话筒", "Mic"}},
                                     {"TabSheet3", {"效果", "Effect"}},
                                     {"TabSheet7", {"系统", "System"}}};
  QWidget* pages[4];
  for (int i = 0; i < 4; ++i) {
    // Created without a parent; addTab below makes the tab widget its owner.
    pages[i] = Register(new TabSheet(QColor(0xA6, 0xCA, 0xF0)), Sheets[i].name);
    pages[i]->setProperty("hint", QString(Sheets[i].text.english));
    window_.channelTabs->addTab(pages[i], Sheets[i].text.chinese);
  }
  BuildMusicPage(pages[0]);
  BuildMicPage(pages[1]);
  BuildEffectPage(pages[2]);
  // The system tab gets only an empty box, because its controls are in SystemPage, which lies over
  // the pages when shown.
  AddBox(pages[3], "RzGroupBox23", {}, {}, QRect(2, 2, 1024, 273));

  BuildTabRow();

  // The callback must not be empty: calling an empty std::function throws.
  buildChart();

  BuildFunctionStrip();
  BuildSystemPage();

  // Hidden: the stand-in for "no value edit".
  window_.placeholderEdit = AddEdit(&window_, "ExampleColorEdit", "0.0dB", QRect(0, 0, 40, 20), false);
  // It has an edit kind like the equaliser's gain edits, so code that is handed it in place of a
  // real edit finds a value kind as usual.
  bindings_.SetEditKind(window_.placeholderEdit, core::EqValue::Gain);
  window_.placeholderEdit->hide();
}

}  // namespace ui
