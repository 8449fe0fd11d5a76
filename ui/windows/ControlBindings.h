// The parameter window's table of its controls: which widgets show each parameter address, and
// for each control the address it edits and the state it stands for. The widgets keep only what
// they show.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/Catalogue.h"

class QObject;
class QWidget;

namespace ui {

class ColorButton;

// The widgets of one address, resolved once from the catalogue and the control ids.
struct Binding {
  const core::ParamDef* def = nullptr;
  QWidget* control = nullptr;   // the stepper, slider, button or edit a stored value sets
  QWidget* partner = nullptr;   // ON button of a pair, gain edit of a band
  QWidget* display = nullptr;   // display edit, value label or number box
  QWidget* display2 = nullptr;  // balance: the number after "R:"
};

class ControlBindings {
 public:
  static constexpr std::size_t AddressCount = 4 * 256;

  // Every catalogue address with the widgets its row names, found by objectName.
  void Resolve(const std::function<QWidget*(const std::string&)>& controlNamed);
  // The widgets of an address; an entry without def for one that no control shows.
  const Binding& At(std::uint16_t address) const;

  // The address a control edits: 0 until it is bound, and for a control that edits none.
  std::uint16_t AddressOf(const QObject* control) const;
  void Bind(const QObject* control, std::uint16_t address);
  // The entry of the address a control edits, or nullptr while it is unbound.
  const Binding* Of(const QObject* control) const;

  // The value an OFF or ON button stands for.
  int StandsFor(const QObject* button) const { return Entry(button).standsFor; }
  void SetStandsFor(const QObject* button, int value) { entries_[button].standsFor = value; }
  // 1 while a phase button is inverted, a band bypass box ticked or an equaliser bypassed.
  int Flag(const QObject* control) const { return Entry(control).flag; }
  // True when the flag changed.
  bool SetFlag(const QObject* control, int flag);
  // A phase or bypass button's flag, told to what follows the button's state.
  void SetShownFlag(ColorButton* button, int flag);
  // The kind of a band value edit (gain, frequency or Q); 0 for any other control.
  int EditKind(const QObject* edit) const { return Entry(edit).editKind; }
  void SetEditKind(const QObject* edit, core::EqValue kind) { entries_[edit].editKind = static_cast<int>(kind); }

 private:
  struct ControlEntry {
    std::uint16_t address = 0;
    int standsFor = 0;
    int flag = 0;
    int editKind = 0;
  };
  const ControlEntry& Entry(const QObject* control) const;

  std::array<Binding, AddressCount> byAddress_{};
  std::unordered_map<const QObject*, ControlEntry> entries_;
};

}  // namespace ui
