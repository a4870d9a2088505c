#pragma once

#include <string>

namespace quillmor {

// What start-up tells the user when it cannot go on: standard error and, where the window would
// have opened, a dialog say it in the same words.
struct StartNotice {
  std::string headline;  // one sentence
  std::string body;      // what happened and what to do, on lines of their own
  // Both, as standard error shows them.
  std::string text() const { return headline + " " + body + "\n"; }
};

}  // namespace quillmor
