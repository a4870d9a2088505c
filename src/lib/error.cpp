/*
 * Renders an error's chain of phrases as text and builds errors from errno values.
 */
#include "lib/error.hpp"

#include <cstring>

namespace quillmor {

std::string Error::one_line() const {
  std::string out;
  for (const auto& phrase : chain_) {
    // Skipped so no stray separator appears: "save", "", "disk full" gives "save: disk full".
    if (phrase.empty()) continue;
    if (!out.empty()) out += ": ";
    out += phrase;
  }
  return out;
}

std::string Error::report() const {
  std::string out = chain_.front();
  if (chain_.size() <= 1) return out;
  out += "\n\nCaused by:";
  // A lone cause goes unnumbered; with more, numbering starts at 0, below the outermost phrase.
  if (chain_.size() == 2) {
    out += "\n    " + chain_[1];
    return out;
  }
  for (std::size_t i = 1; i < chain_.size(); ++i) {
    out += "\n    " + std::to_string(i - 1) + ": " + chain_[i];
  }
  return out;
}

Error os_error(int errnum) {
  return Error(std::string(std::strerror(errnum)) + " (os error " + std::to_string(errnum) + ")", "os");
}

// Joins context and system text into one phrase, so display() shows both.
Error os_error(std::string context, int errnum) {
  return Error(std::move(context) + ": " + std::strerror(errnum) + " (os error " + std::to_string(errnum) + ")",
               "os");
}

}  // namespace quillmor
