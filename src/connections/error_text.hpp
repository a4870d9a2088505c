#pragma once

#include <string>

#include "lib/error.hpp"

namespace quillmor::connections {

// An error as one line: every phrase of its chain, outermost first, joined by ": ". Event
// messages and log fields carry the cause, not only the outermost phrase.
inline std::string error_text(const Error& error) {
  std::string out;
  for (const auto& phrase : error.chain()) {
    if (phrase.empty()) continue;
    if (!out.empty()) out += ": ";
    out += phrase;
  }
  return out;
}

}  // namespace quillmor::connections
