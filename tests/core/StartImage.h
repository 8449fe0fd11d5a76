// The image the program starts with: the equaliser defaults, every value inside its range.
#pragma once

#include "core/Catalogue.h"

namespace testing_support {

inline core::ParamImage StartImage() {
  core::ParamImage image;
  core::WriteEqDefaults(image);
  core::BringStartImageIntoRange(image);
  return image;
}

}  // namespace testing_support
