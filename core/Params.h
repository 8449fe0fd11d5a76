// Storing and sending one parameter (SendParam) and putting the image back into the windows
// (RefreshView), with the Refreshing marker that keeps a refresh from echoing values back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "Link.h"
#include "ParamImage.h"

namespace core {

// The window side as the parameter logic sees it.
class IParamView {
 public:
  virtual ~IParamView() = default;
  virtual void ShowParam(std::uint16_t address, std::int32_t value) = 0;
  virtual void ShowBypassBoxes() = 0;
  // Redraws the shown equaliser; returns at once while Params::Refreshing is set.
  virtual void UpdateEqCurves() = 0;
};

// System offsets that mirror the current modes of music, microphone and effect.
inline constexpr int ModeSelectorOffset[GroupCount] = {0, 23, 24, 25};

class Params {
 public:
  Params(ParamImage& image, Link& link) : image_(image), link_(link) {}

  void SetView(IParamView* view) { view_ = view; }

  // Stores in the group's current mode and sends when on-line. While refreshing it does
  // neither: the controls only show what the image holds, and a control that cannot show a
  // value (outside its range) must not change the value the processor or the file gave.
  // A group that names no row of the image stores and sends nothing.
  void SendParam(std::uint16_t address, std::int32_t value);

  // 1 music, 2 microphone, 3 effect; any other selector shows all four groups.
  void RefreshView(std::uint8_t selector);

  // What a mode selector does: set the group's mode, show that group, store the mode.
  void SelectMode(int group, int mode);

  // Flat cell of an address in the group's current mode, or -1 when it names no cell.
  int CellOf(std::uint16_t address) const;

  std::int32_t Value(std::uint16_t address) const;

  ParamImage& image() { return image_; }
  const ParamImage& image() const { return image_; }
  Link& link() { return link_; }

  // Whether an edit goes to the processor now: on-line, and not held after a cut upload.
  bool SendsEdits() const { return link_.LinkState == LinkOnline && !EditsHeld; }

  std::array<std::uint8_t, GroupCount> CurrentMode{};  // [0] unused: the system has no modes
  bool Refreshing = false;
  // Set by an upload's time-out until the next connect: the processor stopped answering, so
  // edits are kept for the next download instead of being sent into the silence.
  bool EditsHeld = false;
  // Told of every store by SendParam (flat cell, value before, value after), for the history.
  std::function<void(int cell, std::int32_t before, std::int32_t after)> OnStore;

 private:
  ParamImage& image_;
  Link& link_;
  IParamView* view_ = nullptr;
};

}  // namespace core
