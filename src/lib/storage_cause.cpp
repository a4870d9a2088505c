/*
 * Builds a failed command's answer from the error's chain of messages, adding a plain phrase when
 * a deeper message contains a known storage failure.
 */
#include "lib/storage_cause.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quillmor {
namespace {

struct Cause {
  std::string_view marker;  // as SQLite or the operating system words it, in lower case
  std::string_view said;
};

// Several markers may share one phrase. They are searched for in lowered text, so a marker with a
// capital letter would never match.
constexpr Cause kCauses[] = {
    {"database or disk is full", "the disk is full"},
    {"no space left on device", "the disk is full"},
    {"disk quota exceeded", "the disk is full"},
    {"attempt to write a readonly database", "the disk or the database file is read-only"},
    {"read-only file system", "the disk or the database file is read-only"},
    {"database disk image is malformed", "the database file is damaged"},
    {"file is not a database", "the database file is damaged"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string answer_text(const Error& error) {
  const auto& chain = error.chain();
  const std::string& outer = chain.front();
  // Starts at 1 because the outermost message is the answer itself; the first deeper message with
  // a known marker decides.
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const std::string cause = lower(chain[i]);
    for (const auto& known : kCauses) {
      if (cause.find(known.marker) == std::string::npos) continue;
      // Keeps the phrase from appearing twice when the outer message already says it.
      if (outer.find(known.said) != std::string::npos) return outer;
      return outer + ": " + std::string(known.said);
    }
  }
  return outer;
}

}  // namespace quillmor
