// The names the panel gives its controls, in both languages: the desktop's accessible names,
// so that a screen reader says the same on the page as in the window.
#pragma once

#include <string>

#include "core/Catalogue.h"

namespace web {

struct PanelName {
  std::string en;
  std::string zh;
};

PanelName PanelNameOf(const core::ParamDef& def);

}  // namespace web
