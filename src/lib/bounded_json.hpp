#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor {

// Deeper nesting than any message, record or file of ours has. Copying, comparing or writing a
// parsed value walks it recursively, so every JSON text the core reads (page messages, the texts
// inside their arguments, cloud rows, what it stored itself, device answers, its own files) is
// refused past this before the reader builds anything.
inline constexpr std::size_t kMaxJsonDepth = 512;

// How deeply arrays and objects nest in the text, counted in one flat pass (brackets inside
// strings do not count). Counting stops once the depth passes `limit`, so the answer is at most
// limit + 1 however deep the text goes.
std::size_t json_nesting_depth(std::string_view text, std::size_t limit = kMaxJsonDepth);

// The refusal for a text nested past kMaxJsonDepth.
std::string json_depth_problem();

// A reader's problem as it may be quoted in an answer or a log line: the JSON library quotes the
// token it stopped at, which can be the whole of a huge text, so only a short prefix is kept.
std::string short_problem(std::string_view problem);

// Parses one JSON text. Nesting past kMaxJsonDepth and malformed text are errors whose text says
// why (never quoting more than a short prefix of the input).
Result<Json> parse_json(std::string_view text);

}  // namespace quillmor
