// The settings the simulated processor holds when it comes from the factory: every mode of
// every channel with plausible, mode-dependent values within the ranges the program edits.
#pragma once

#include "core/ParamImage.h"

namespace sim {

core::ParamImage FactorySettings();

}  // namespace sim
