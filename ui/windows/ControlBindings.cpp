/*
 * Resolve looks up the widgets of each catalogue address once, by the names IdsOf lists, and keeps
 * them by address for At. A second map, keyed by widget, holds the address and state that Bind and
 * the setters record; Resolve leaves it alone. Of joins the two, from a widget to its address and
 * on to that address's widgets, so it needs both Resolve and Bind done first.
 */
#include "ui/windows/ControlBindings.h"

#include "ui/widgets/ControlWidgets.h"
#include "ui/windows/ControlIds.h"

namespace ui {

void ControlBindings::Resolve(const std::function<QWidget*(const std::string&)>& controlNamed) {
  for (const core::ParamDef& def : core::Catalogue()) {
    Binding& b = byAddress_[def.address];
    const ControlIds& ids = IdsOf(def);
    b.def = &def;
    if (!ids.controls.empty()) b.control = controlNamed(ids.controls[0]);
    if (ids.controls.size() > 1) b.partner = controlNamed(ids.controls[1]);
    if (!ids.displays.empty()) b.display = controlNamed(ids.displays[0]);
    if (ids.displays.size() > 1) b.display2 = controlNamed(ids.displays[1]);
  }
}

const Binding& ControlBindings::At(std::uint16_t address) const {
  static const Binding none;
  return address < byAddress_.size() ? byAddress_[address] : none;
}

std::uint16_t ControlBindings::AddressOf(const QObject* control) const { return Entry(control).address; }

void ControlBindings::Bind(const QObject* control, std::uint16_t address) { entries_[control].address = address; }

const Binding* ControlBindings::Of(const QObject* control) const {
  const std::uint16_t address = AddressOf(control);
  if (address == 0 || address >= byAddress_.size()) return nullptr;
  const Binding& b = byAddress_[address];
  return b.def ? &b : nullptr;
}

bool ControlBindings::SetFlag(const QObject* control, int flag) {
  // A control not seen before starts at 0, so a first call with 0 reports no change and
  // SetShownFlag then emits nothing.
  int& held = entries_[control].flag;
  if (held == flag) return false;
  held = flag;
  return true;
}

void ControlBindings::SetShownFlag(ColorButton* button, int flag) {
  if (SetFlag(button, flag)) emit button->shownStateChanged();
}

const ControlBindings::ControlEntry& ControlBindings::Entry(const QObject* control) const {
  static const ControlEntry none;
  // Looked up with find, so that asking about an unknown control adds no entry.
  const auto it = entries_.find(control);
  return it == entries_.end() ? none : it->second;
}

}  // namespace ui
