// The equaliser bands of the parameter window: band values typed, slid, stepped or turned with
// the wheel, the band and whole-equaliser bypass switches and "EQ Reset". The window's curve
// update reads the bypass state here first and draws the bands taking part.
#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <memory>

#include "core/Catalogue.h"
#include "core/Params.h"
#include "ui/windows/ControlBindings.h"
#include "ui/windows/RangeMarks.h"

class QObject;

namespace ui {

class HintCheckBox;
class HintEdit;
class ParameterWindow;
class TrackBar;

class EqualiserPanel {
 public:
  static constexpr int BandSlots = 17;  // per equaliser; 10, 15 and 10 are used

  // The controls of one band's column.
  struct Column {
    TrackBar* gainSlider = nullptr;
    HintEdit* gainEdit = nullptr;
    HintEdit* freqEdit = nullptr;
    HintEdit* qEdit = nullptr;
    HintCheckBox* bypassBox = nullptr;
  };

  EqualiserPanel(ParameterWindow& window, core::Params& params, ControlBindings& bindings, RangeMarks& marks);
  ~EqualiserPanel();
  EqualiserPanel(const EqualiserPanel&) = delete;
  EqualiserPanel& operator=(const EqualiserPanel&) = delete;

  // The column of band slot (from 0) of equaliser eq, as the layout builds it.
  void AddColumn(int eq, int slot, const Column& column);
  // The connections of the band controls and the equaliser buttons; run once at creation.
  void SetUp();

  const Column& ColumnOf(int eq, int slot) const;
  // Equaliser and slot of a band's slider or value edit; eq -1 for any other control.
  struct BandSlot {
    int eq = -1;
    int slot = -1;
  };
  BandSlot FindBand(const QObject* control) const;
  // True while a band takes part in its equaliser's curve.
  bool Active(int eq, int slot) const;
  // Text of the value edit last clicked, put back when an entry fails.
  const QString& SavedText() const { return savedText_; }

  // Steps, clamps, writes the text, stores and sends the value, redraws and labels the band.
  // False, with nothing written, for an edit that is no bound value edit.
  bool ApplyEqValue(HintEdit* edit, core::StepDirection step, double v);
  // ApplyEqValue with the number in the edit's text; false when the text is no number.
  bool ApplyEqText(HintEdit* edit, core::StepDirection step);

  void OnValueEditClicked(QObject* sender);          // every value edit
  void OnValueEditKey(QObject* sender, QChar& key);  // a discarded key becomes null
  void OnValueEditLeft();                            // acts on the window's CurrentEqEdit
  // The wheel over a value edit: it becomes the current one, and steps.
  void WheelOnValueEdit(HintEdit* edit, int step);
  // Steps the window's CurrentEqEdit the given way.
  void StepCurrentEdit(core::StepDirection step);

  // The band boxes and the equaliser flags as shown, and the bypass buttons of the shown
  // equaliser with them.
  void ReadBypassState();
  // The boxes from the stored flags.
  void ShowBypassBoxes();
  // The band gain and Q texts the band label takes in place of the stored values, once.
  QString& LabelGainText() { return labelGainText_; }
  QString& LabelQText() { return labelQText_; }

 private:
  void GainTextToSlider(HintEdit* edit, TrackBar* slider);
  void GainSliderToText(HintEdit* edit, TrackBar* slider);
  void SyncGainSlider(HintEdit* edit);
  void OnBandGainSliderChanged(QObject* sender);
  void OnBandBypassToggled(QObject* sender);
  void ToggleEqBypass(QObject* sender);  // the window's two bypass buttons
  void ResetEqualiser();                 // "EQ Reset"

  ParameterWindow& window_;
  core::Params& params_;
  ControlBindings& bindings_;
  RangeMarks& marks_;
  std::array<std::array<Column, BandSlots>, core::EqCount> columns_{};
  // 1 while a band takes part in its equaliser's curve, by equaliser and band from 0.
  std::array<std::array<int, BandSlots>, core::EqCount> bandActive_{};
  QString savedText_;
  QString labelGainText_, labelQText_;
  // Clicks, keys and focus losses of the value edits. A member, so that it is gone before the
  // edits are destroyed and a focus loss then never reaches a half-destroyed window.
  std::unique_ptr<QObject> valueEditEvents_;
};

}  // namespace ui
