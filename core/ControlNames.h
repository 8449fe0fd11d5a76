// The names every front end gives the processor's controls, in both languages, so that a
// screen reader says the same in the window and on the web panel.
#pragma once

#include <string>

#include "core/Bilingual.h"
#include "core/Catalogue.h"

namespace core {

// "音乐 EQ" / "Music-EQ" for equaliser 0 to 2.
Bilingual<> EqTitle(int eq);
// "音乐 EQ 第 3 段 增益" / "Music-EQ band 3 gain"; the effect's bands by their box captions.
Bilingual<> BandName(const ParamDef& def, const Bilingual<>& what);
// The name of the parameter itself: the controls that share a label with others named in full,
// the rest by their labels (the English one capitalised), a phase named as one.
Bilingual<> ParamName(const ParamDef& def);
// Whether the control shares its label with others, and ParamName names it in full.
bool SharesItsLabel(const ParamDef& def);

}  // namespace core
