#include "lib/bounded_json.hpp"

namespace quillmor {
namespace {

// Longest reader problem quoted whole; longer ones are cut at a character boundary.
constexpr std::size_t kMaxProblemBytes = 160;

}  // namespace

std::size_t json_nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '{' || c == '[') {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > limit) return deepest;
      }
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::string json_depth_problem() { return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"; }

std::string short_problem(std::string_view problem) {
  if (problem.size() <= kMaxProblemBytes) return std::string(problem);
  std::size_t cut = kMaxProblemBytes;
  // Back off over continuation bytes so that a multi-byte character is never split.
  while (cut > 0 && (static_cast<unsigned char>(problem[cut]) & 0xC0) == 0x80) --cut;
  return std::string(problem.substr(0, cut)) + "... (" + std::to_string(problem.size() - cut) + " more bytes)";
}

Result<Json> parse_json(std::string_view text) {
  if (json_nesting_depth(text) > kMaxJsonDepth) return Error(json_depth_problem());
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return Error(short_problem(e.what()));
  }
}

}  // namespace quillmor
