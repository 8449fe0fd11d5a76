// One text in the program's two languages. Core keeps std::string texts; the windows use the
// same type with QString, and constant tables with const char*.
#pragma once

#include <string>

namespace core {

template <class Text = std::string>
struct Bilingual {
  Text chinese;
  Text english;

  const Text& In(bool inEnglish) const { return inEnglish ? english : chinese; }
};

}  // namespace core
