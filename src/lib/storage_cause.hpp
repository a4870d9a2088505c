#pragma once

#include <string>

#include "lib/error.hpp"

namespace quillmor {

// The text a failed command answers: its outermost phrase ("writing setting"), followed by the
// cause a user can act on when a storage failure lies under it ("writing setting: the disk is
// full"). Other causes stay out of the answer, as before.
std::string answer_text(const Error& error);

}  // namespace quillmor
